# Cross toolchain: clang targeting 32-bit x86 with the CPU features the device guarantees.
# (cmake/x86_64-clang.cmake sets TEXELKIT_TARGET_TRIPLE and TEXELKIT_TARGET_PROCESSOR
# first, to build the same sources for x86-64 with the same rules.)
if(NOT TEXELKIT_TARGET_TRIPLE)
  set(TEXELKIT_TARGET_TRIPLE i386-unknown-linux-gnu)
  set(TEXELKIT_TARGET_PROCESSOR i386)
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TEXELKIT_TARGET_PROCESSOR})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TEXELKIT_TARGET_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TEXELKIT_TARGET_TRIPLE})
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_ASM_COMPILER_TARGET ${TEXELKIT_TARGET_TRIPLE})

# Results are bit-exact: nothing may be contracted into a fused multiply-add
# behind our back, and no fast-math relaxations are allowed.
set(TEXELKIT_CPU_FLAGS "-mavx2 -mfma -mf16c -mlzcnt -mbmi")
set(CMAKE_C_FLAGS_INIT "${TEXELKIT_CPU_FLAGS} -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "${TEXELKIT_CPU_FLAGS} -ffp-contract=off")
set(CMAKE_ASM_FLAGS_INIT "${TEXELKIT_CPU_FLAGS}")
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2")
