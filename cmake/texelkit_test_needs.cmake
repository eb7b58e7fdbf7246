# What a test needs of the build it runs against, stated where the test is
# registered (texelkit_gtest(... NEEDS ...), texelkit_test(... NEEDS ...))
# and carried as its CTest labels (ctest -L reads-release-binary lists them):
#
#   reads-release-binary  it reads libtexelkit.so itself as a file (its
#                         symbol tables, dynamic section, names looked up in
#                         it): a library preloaded over it changes nothing
#                         the test sees.
#   register-promise      the vector registers the i386 shared libraries'
#                         scalar entries return with (frame/clean_exit.h).
#   uninstrumented-build  the machine code, data layout or files of libraries
#                         built without the sanitizers (leaves, branch-free
#                         code, zero idioms, data object sizes and sections,
#                         the ABI baseline), or consumers built without them
#                         against the installed tree.
#   rebuilds-the-tree     it builds the source tree once more, in a scratch
#                         directory of its own.
#
# Each run against a build says which needs it cannot serve, and leaves out
# the tests that state one:
#   the checked run (label checked, the checked library preloaded):
#     reads-release-binary;
#   the bitcode run (label bitcode, the library compiled from texelkit.bc
#     preloaded): reads-release-binary, and register-promise (texelkit.bc is
#     built without the zeroing, frame/builds/bitcode.h);
#   the sanitized tree (TEXELKIT_TREE_LACKS, cmake/texelkit_sanitize.cmake):
#     uninstrumented-build, rebuilds-the-tree.
# tests/selection checks every tree's registrations against these lists.
set(TEXELKIT_TEST_NEEDS reads-release-binary register-promise uninstrumented-build rebuilds-the-tree)
set(TEXELKIT_CHECKED_RUN_LACKS reads-release-binary)
set(TEXELKIT_BITCODE_RUN_LACKS reads-release-binary register-promise)
if(NOT DEFINED TEXELKIT_TREE_LACKS)
  set(TEXELKIT_TREE_LACKS)
endif()

# texelkit_needs_served(var lacks needs...): var is TRUE when a run lacking
# the needs listed in lacks serves every one of needs. An unknown need stops
# the configuration.
function(texelkit_needs_served var lacks)
  set(served TRUE)
  foreach(need ${ARGN})
    if(NOT need IN_LIST TEXELKIT_TEST_NEEDS)
      message(FATAL_ERROR "unknown test need '${need}' (cmake/texelkit_test_needs.cmake lists them)")
    endif()
    if(need IN_LIST lacks)
      set(served FALSE)
    endif()
  endforeach()
  set(${var} ${served} PARENT_SCOPE)
endfunction()

# texelkit_test(name [NEEDS need...] COMMAND command...): add_test with the
# test's needs as its labels; not registered in a tree that lacks one.
function(texelkit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;COMMAND")
  texelkit_needs_served(served "${TEXELKIT_TREE_LACKS}" ${arg_NEEDS})
  if(NOT served)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  if(arg_NEEDS)
    set_tests_properties(${name} PROPERTIES LABELS "${arg_NEEDS}")
  endif()
endfunction()
