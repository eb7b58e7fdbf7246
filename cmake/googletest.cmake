# GoogleTest, built from the Debian source package for the i386 target.
set(TEXELKIT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${TEXELKIT_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found at ${TEXELKIT_GTEST_SOURCE}; run tools/setup.sh")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TEXELKIT_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
# The x86-64 tree's tests (run by this tree's ctest too) say so in their
# names and carry the label x86_64.
if(TEXELKIT_TARGET_X86_64)
  set(TEXELKIT_TEST_PREFIX x86_64.)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY LABELS x86_64)
else()
  set(TEXELKIT_TEST_PREFIX)
endif()

# texelkit_opencl_object(var source [flag...]): compiles an OpenCL C caller
# for i386 as the device compiler compiles kernels; var names the object.
function(texelkit_opencl_object var source)
  get_filename_component(stem ${source} NAME_WE)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${stem}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_C_COMPILER} -x cl -cl-std=CL2.0 --target=${CMAKE_CXX_COMPILER_TARGET} -mavx2 -mfma -mf16c -O2 -fPIC
            ${ARGN} -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} -o ${object}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${TEXELKIT_CL_HEADER} texelkit-generated VERBATIM)
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${var} ${object} PARENT_SCOPE)
endfunction()

# texelkit_gtest_preloaded(name library label excluded): the tests of the
# binary name registered again, prefixed and labelled label, with library
# preloaded over the release one, less the gtest filter excluded; nothing
# when library is not built.
function(texelkit_gtest_preloaded name library label excluded)
  if(TARGET ${library})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${TEXELKIT_TEST_PREFIX}${label}."
      TEST_FILTER "-${excluded}"
      PROPERTIES ENVIRONMENT "LD_PRELOAD=$<TARGET_FILE:${library}>" LABELS ${label})
    add_dependencies(${name} ${library})
  endif()
endfunction()

# texelkit_gtest(name source...): a GoogleTest binary against the built
# library, its tests registered with CTest.
function(texelkit_gtest name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE texelkit GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TK_LIBRARY_PATH="$<TARGET_FILE:texelkit>"
    TK_EXPORTS_TXT="${TEXELKIT_EXPORTS_TXT}"
    TK_DATA_TXT="${TEXELKIT_DATA_TXT}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${TEXELKIT_TEST_PREFIX}")
  # The same tests a second time against the checked library, preloaded over
  # the release one (label checked), but for TEXELKIT_UNCHECKED_TESTS; and
  # again against the library compiled from texelkit.bc (label bitcode), but
  # for TEXELKIT_BITCODE_EXCLUDED_TESTS.
  texelkit_gtest_preloaded(${name} texelkit-checked checked "${TEXELKIT_UNCHECKED_TESTS}")
  texelkit_gtest_preloaded(${name} texelkit-bitcode bitcode "${TEXELKIT_BITCODE_EXCLUDED_TESTS}")
endfunction()

# Left out of the checked and bitcode runs (a gtest filter): the suites that
# read libtexelkit.so as a file (export list, dynamic section, symbols looked
# up in it; tests/bitcode checks the bitcode's own names). The tests that make
# calls the checked library warns about or refuses run under it too and
# expect its lines there (tests/support/child_process.h).
set(TEXELKIT_RELEASE_FILE_TESTS "Exports.*:PlatformBinding.*:Exists.*")
set(TEXELKIT_UNCHECKED_TESTS "${TEXELKIT_RELEASE_FILE_TESTS}")
# Left out of the bitcode run besides: the vector registers the scalar
# entries return with. That promise belongs to the shared libraries' call
# boundary; texelkit.bc is inlined into its callers, so it is compiled without
# the zeroing (TK_BITCODE), and the library built from it keeps no such promise.
set(TEXELKIT_BITCODE_EXCLUDED_TESTS "${TEXELKIT_RELEASE_FILE_TESTS}:RegisterState.*")
