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

# texelkit_gtest_register(name prefix labels [PROPERTIES ...]): the tests of
# the binary name registered with CTest, prefixed, with labels (a list) as
# their labels. gtest_discover_tests passes one value per property, so the
# labels are set by a script CTest runs after the discovery, over the names
# the discovery listed.
function(texelkit_gtest_register name prefix labels)
  string(MAKE_C_IDENTIFIER "${name}_${prefix}tests" list)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}" TEST_LIST ${list} ${ARGN})
  if(labels)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${list}_labels.cmake)
    file(WRITE ${script} "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# texelkit_gtest_preloaded(name library label lacks needs...): the tests of
# the binary name registered again, prefixed and labelled label and their
# needs, with library preloaded over the release one; nothing when library
# is not built or the run lacks one of the needs.
function(texelkit_gtest_preloaded name library label lacks)
  texelkit_needs_served(served "${lacks}" ${ARGN})
  if(TARGET ${library} AND served)
    set(labels ${label} ${ARGN})
    texelkit_gtest_register(${name} "${TEXELKIT_TEST_PREFIX}${label}." "${labels}"
      PROPERTIES ENVIRONMENT "LD_PRELOAD=$<TARGET_FILE:${library}>")
    add_dependencies(${name} ${library})
  endif()
endfunction()

# texelkit_gtest(name source... [NEEDS need...]): a GoogleTest binary against
# the built library, its tests registered with CTest, labelled with their
# needs (cmake/texelkit_test_needs.cmake). The same tests run a second time
# against the checked library, preloaded over the release one (label
# checked), and again against the library compiled from texelkit.bc (label
# bitcode), each but where the run lacks one of the needs. A tree that lacks
# one does not build the binary.
function(texelkit_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS")
  texelkit_needs_served(served "${TEXELKIT_TREE_LACKS}" ${arg_NEEDS})
  if(NOT served)
    return()
  endif()
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE texelkit GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TK_LIBRARY_PATH="$<TARGET_FILE:texelkit>"
    TK_EXPORTS_TXT="${TEXELKIT_EXPORTS_TXT}"
    TK_DATA_TXT="${TEXELKIT_DATA_TXT}")
  texelkit_gtest_register(${name} "${TEXELKIT_TEST_PREFIX}" "${arg_NEEDS}")
  texelkit_gtest_preloaded(${name} texelkit-checked checked "${TEXELKIT_CHECKED_RUN_LACKS}" ${arg_NEEDS})
  texelkit_gtest_preloaded(${name} texelkit-bitcode bitcode "${TEXELKIT_BITCODE_RUN_LACKS}" ${arg_NEEDS})
endfunction()
