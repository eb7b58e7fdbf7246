# Cross toolchain of the library's x86-64 form: the same compiler, CPU
# features and floating-point rules as cmake/i386-clang.cmake, for the
# System V x86-64 target.
set(TEXELKIT_TARGET_TRIPLE x86_64-linux-gnu)
set(TEXELKIT_TARGET_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/i386-clang.cmake)
