# Cross toolchain: clang targeting 32-bit x86 with the CPU features the device guarantees.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i386-unknown-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-linux-gnu)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_ASM_COMPILER_TARGET i386-unknown-linux-gnu)

# Results are bit-exact: nothing may be contracted into a fused multiply-add
# behind our back, and no fast-math relaxations are allowed.
set(TEXELKIT_CPU_FLAGS "-mavx2 -mfma -mf16c -mlzcnt -mbmi")
set(CMAKE_C_FLAGS_INIT "${TEXELKIT_CPU_FLAGS} -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "${TEXELKIT_CPU_FLAGS} -ffp-contract=off")
set(CMAKE_ASM_FLAGS_INIT "${TEXELKIT_CPU_FLAGS}")
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2")
