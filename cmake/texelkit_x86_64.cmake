# The library's x86-64 form: the same sources, tables and templates compiled
# with cmake/x86_64-clang.cmake (System V calling, the same CPU features and
# floating-point rules) in a build tree of their own, build/x86_64. That tree
# builds libtexelkit-x86_64.so (the same 759 names), its platform layer
# libtexelkit-platform-x86_64.so, both as bitcode (texelkit-x86_64-linux-gnu.bc,
# texelkit-platform-x86_64-linux-gnu.bc), and the per-family test suites run
# against them; its tests are part of this tree's ctest run (labels x86_64).
# Installed beside the i386 files under the component x86_64 (not packaged in
# the i386 .debs).
option(TEXELKIT_BUILD_X86_64 "Build the x86-64 form of the library in build/x86_64" ON)
if(NOT TEXELKIT_BUILD_X86_64 OR TEXELKIT_SANITIZE)
  return()
endif()
include(ExternalProject)
set(TEXELKIT_X86_64_DIR ${PROJECT_BINARY_DIR}/x86_64)
ExternalProject_Add(texelkit-x86_64
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${TEXELKIT_X86_64_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/x86_64-clang.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DTEXELKIT_BUILD_TESTS=${TEXELKIT_BUILD_TESTS}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${TEXELKIT_X86_64_DIR}\"
                              --prefix \"\${CMAKE_INSTALL_PREFIX}\" COMMAND_ERROR_IS_FATAL ANY)"
  COMPONENT x86_64)
if(TEXELKIT_BUILD_TESTS)
  # ctest of this tree runs the x86-64 tree's tests too.
  file(WRITE ${PROJECT_BINARY_DIR}/x86_64-tests.cmake "subdirs(\"${TEXELKIT_X86_64_DIR}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${PROJECT_BINARY_DIR}/x86_64-tests.cmake)
endif()
