# TEXELKIT_SANITIZE: the library, the platform layer, the tools, GoogleTest
# and the tests compiled with AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build tree of their own (tools/run-tests.sh uses build-sanitize).
# UBSan's handlers come from the ASan runtime; every finding aborts the
# process, so a finding fails its test (LeakSanitizer is on as well).
# The OpenCL C and LLVM IR objects (callers and IR routines) are compiled by
# custom commands without these flags and linked uninstrumented.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -gline-tables-only)
# Each module registers its instrumented globals at its own copy (a private
# alias), not at the address the symbol resolves to: the checked library,
# preloaded over the instrumented library, defines the same data objects,
# and registering the interposed address twice would be reported as an ODR
# violation.
add_compile_options("SHELL:-mllvm -asan-use-private-alias=1")
add_link_options(-fsanitize=address,undefined)

# What this tree cannot serve (cmake/texelkit_test_needs.cmake): tests that
# need one of these are not registered here, and their binaries not built;
# the release tree runs every one of them.
#  - uninstrumented-build: instrumented entries call the sanitizer runtime
#    and branch to its reports (the leaf, branch-free and zero-idiom checks),
#    ASan adds a redzone to every global and counts it in the symbol's size,
#    and its descriptors of those globals lie in .data and .data.rel.ro (the
#    data object checks, the ABI baseline), the instrumented libraries carry
#    the sanitizers' records of their sources (no build path), and consumers
#    built without the sanitizers cannot provide the runtime an instrumented
#    library refers to (the installed-tree, README and package consumers);
#  - rebuilds-the-tree: the release tree builds the same rules once more.
set(TEXELKIT_TREE_LACKS uninstrumented-build rebuilds-the-tree)

# The sanitizer runtimes are linked statically into each executable, which
# exports their entry points to the shared objects it loads: the library and
# the platform layer keep undefined references to __asan_* and __ubsan_*, so
# here they are linked without -Wl,--no-undefined (the normal build keeps it).
function(texelkit_sanitize_finish)
  foreach(target texelkit texelkit-platform texelkit-checked)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(options ${target} LINK_OPTIONS)
    list(REMOVE_ITEM options -Wl,--no-undefined)
    set_target_properties(${target} PROPERTIES LINK_OPTIONS "${options}")
  endforeach()
endfunction()
