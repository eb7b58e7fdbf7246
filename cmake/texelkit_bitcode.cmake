# texelkit.bc: every entry and data object as one LLVM bitcode module, for
# kernel compilers that link the library into a kernel and inline it. It is
# built from the same sources as libtexelkit.so, with the bitcode policy
# (frame/builds/bitcode.h: the code-generation choices that pay only in a
# called entry are switched off there), each object as bitcode (-flto), then
# linked into one module. The platform layer's conversions stay declared, as in the
# shared library.
#
# libtexelkit-bitcode.so.1 is that module compiled and linked like the
# library, under the same version script: the test suite runs every test
# binary against it a second time (label bitcode), so the suite's
# expectations hold for the bitcode as well.
option(TEXELKIT_BUILD_BITCODE "Build texelkit.bc, the library as LLVM bitcode" ON)
if(NOT TEXELKIT_BUILD_BITCODE OR TEXELKIT_SANITIZE)
  return()
endif()
find_program(TEXELKIT_LLVM_LINK NAMES llvm-link llvm-link-14 REQUIRED)

set(bitcode_sources ${TEXELKIT_SOURCES})
list(FILTER bitcode_sources INCLUDE REGEX "\\.cpp$")
add_library(texelkit-bitcode-objects OBJECT ${bitcode_sources})
add_dependencies(texelkit-bitcode-objects texelkit-generated)
target_include_directories(texelkit-bitcode-objects PRIVATE
  ${TEXELKIT_GENERATED_DIR}/include ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR} ${TEXELKIT_PRIVATE_DIR})
texelkit_build_policy(texelkit-bitcode-objects bitcode)
set_target_properties(texelkit-bitcode-objects PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON POSITION_INDEPENDENT_CODE OFF)
target_compile_options(texelkit-bitcode-objects PRIVATE -flto -fno-exceptions -fno-rtti -Wall -Wextra)

# The LLVM IR sources, given the target's data layout as clang compiles them.
set(bitcode_ir)
foreach(ir ${TEXELKIT_IR_SOURCES})
  file(RELATIVE_PATH stem ${PROJECT_SOURCE_DIR} ${ir})
  string(REGEX REPLACE "\\.ll$" ".bc" bc ${PROJECT_BINARY_DIR}/ir/${stem})
  get_filename_component(bc_dir ${bc} DIRECTORY)
  add_custom_command(OUTPUT ${bc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bc_dir}
    COMMAND ${CMAKE_C_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} -O2 -c -emit-llvm ${ir} -o ${bc}
    DEPENDS ${ir} VERBATIM)
  list(APPEND bitcode_ir ${bc})
endforeach()

# The x86-64 form's module names its target: texelkit-x86_64-linux-gnu.bc.
if(TEXELKIT_TARGET_X86_64)
  set(TEXELKIT_BITCODE ${PROJECT_BINARY_DIR}/texelkit-${CMAKE_CXX_COMPILER_TARGET}.bc)
else()
  set(TEXELKIT_BITCODE ${PROJECT_BINARY_DIR}/texelkit.bc)
endif()
add_custom_command(OUTPUT ${TEXELKIT_BITCODE}
  COMMAND ${TEXELKIT_LLVM_LINK} $<TARGET_OBJECTS:texelkit-bitcode-objects> ${bitcode_ir} -o ${TEXELKIT_BITCODE}
  DEPENDS texelkit-bitcode-objects $<TARGET_OBJECTS:texelkit-bitcode-objects> ${bitcode_ir}
  COMMAND_EXPAND_LISTS VERBATIM
  COMMENT "Linking texelkit.bc")
add_custom_target(texelkit-bc ALL DEPENDS ${TEXELKIT_BITCODE})

# The module compiled as position-independent code and linked like the library.
set(bitcode_object ${PROJECT_BINARY_DIR}/texelkit-bitcode.o)
add_custom_command(OUTPUT ${bitcode_object}
  COMMAND ${CMAKE_C_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} -mavx2 -mfma -mf16c -mlzcnt -mbmi -O2 -fPIC
          -c ${TEXELKIT_BITCODE} -o ${bitcode_object}
  DEPENDS ${TEXELKIT_BITCODE} VERBATIM)
set_source_files_properties(${bitcode_object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
texelkit_shared_library(texelkit-bitcode ${bitcode_object})
set_target_properties(texelkit-bitcode PROPERTIES LINKER_LANGUAGE CXX)

# The kernel-side pipeline of the README: a caller compiled to LLVM bitcode,
# linked with the entries it needs (made internal to it), optimized, compiled.
find_program(TEXELKIT_OPT NAMES opt opt-14 REQUIRED)
find_program(TEXELKIT_LLC NAMES llc llc-14 REQUIRED)
set(TEXELKIT_CALLER_FLAGS --target=${CMAKE_CXX_COMPILER_TARGET} -mavx2 -mfma -mf16c -mlzcnt -mbmi -O2 -ffp-contract=off
    -I${TEXELKIT_GENERATED_DIR}/include -I${PROJECT_SOURCE_DIR}/include)
set(TEXELKIT_KERNEL_FLAGS -x cl -cl-std=CL2.0 --target=${CMAKE_CXX_COMPILER_TARGET} -mavx2 -mfma -mf16c -mlzcnt -mbmi -O2
    -Xclang -ffake-address-space-map -Xclang -faddress-space-map-mangling=yes
    -I${TEXELKIT_GENERATED_DIR}/include)

# texelkit_linked_object(var caller_bc): caller_bc linked with texelkit.bc
# and compiled; var names the object. The optimized module is kept beside it
# (<stem>-linked.bc) for the checks that no entry call remains. The module's
# target is named as well as its file: generators that keep each directory's
# rules apart (Unix Makefiles) know no rule for a file made in another one.
function(texelkit_linked_object var caller_bc)
  get_filename_component(stem ${caller_bc} NAME_WE)
  get_filename_component(dir ${caller_bc} DIRECTORY)
  set(linked ${dir}/${stem}-linked.bc)
  set(object ${dir}/${stem}-linked.o)
  add_custom_command(OUTPUT ${object} ${linked}
    COMMAND ${TEXELKIT_LLVM_LINK} --only-needed --internalize ${caller_bc} ${TEXELKIT_BITCODE} -o ${linked}.in
    COMMAND ${TEXELKIT_OPT} -O2 ${linked}.in -o ${linked}
    COMMAND ${TEXELKIT_LLC} -O2 -relocation-model=pic -filetype=obj ${linked} -o ${object}
    DEPENDS ${caller_bc} ${TEXELKIT_BITCODE} texelkit-bc VERBATIM)
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${var} ${object} PARENT_SCOPE)
endfunction()
