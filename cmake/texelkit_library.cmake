# libtexelkit.so: every source of the entry folders, hidden by default,
# exporting exactly the names of the generated version script. The
# foundation (frame/) is headers only; every folder here includes it. The
# folders are TEXELKIT_SUBSYSTEMS (cmake/texelkit_folders.cmake).
set(TEXELKIT_SOURCES)
foreach(dir ${TEXELKIT_SUBSYSTEMS})
  file(GLOB dir_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.S)
  list(APPEND TEXELKIT_SOURCES ${dir_sources})
endforeach()

# LLVM IR sources (routines whose calling form C++ cannot spell) are
# compiled by clang like any other object.
set(TEXELKIT_IR_SOURCES)
foreach(dir ${TEXELKIT_SUBSYSTEMS})
  file(GLOB ir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.ll)
  list(APPEND TEXELKIT_IR_SOURCES ${ir_sources})
  foreach(ir ${ir_sources})
    get_filename_component(stem ${ir} NAME_WE)
    set(obj ${PROJECT_BINARY_DIR}/ir/${dir}/${stem}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/ir/${dir}
      COMMAND ${CMAKE_C_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} -mavx2 -mfma -mf16c -mlzcnt -mbmi
              -O2 -fPIC -c ${ir} -o ${obj}
      DEPENDS ${ir} VERBATIM)
    list(APPEND TEXELKIT_SOURCES ${obj})
    set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  endforeach()
endforeach()

# texelkit_build_policy(target build): target's objects are compiled with
# the policy header frame/builds/<build>.h, which says what that build does
# differently (frame/build_policy.h).
function(texelkit_build_policy target build)
  target_compile_definitions(${target} PRIVATE TK_BUILD_POLICY="frame/builds/${build}.h")
endfunction()

# How every object of the library is compiled: hidden by default, position
# independent, without exceptions or RTTI.
function(texelkit_library_compile_settings target)
  add_dependencies(${target} texelkit-generated)
  target_include_directories(${target}
    PUBLIC $<BUILD_INTERFACE:${TEXELKIT_GENERATED_DIR}/include>
           $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
           $<BUILD_INTERFACE:${TEXELKIT_PRIVATE_DIR}>  # tk_entry_rows.def, for the tests, tools and benchmarks
    PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # -g: the debug information describes every exported type and offset, so
  # the ABI baseline (abi/) compares more than names; it changes no code.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    -fno-semantic-interposition ${TEXELKIT_DEBUG_INFO} -Wall -Wextra)
endfunction()

# The vector registers each scalar entry writes, which it zeroes before it
# returns (frame/clean_exit.h): the entry sources of the scalar families
# compiled once more with the probe's policy, and their machine code read by
# gen/scratch_registers.py into tk_scratch_registers.h. The x86-64 form
# zeroes nothing (frame/clean_exit.h) and has no probe.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
if(NOT TEXELKIT_TARGET_X86_64)
  find_program(TEXELKIT_OBJDUMP objdump REQUIRED)
  set(probe_sources)
  foreach(dir ${TEXELKIT_SCALAR_SUBSYSTEMS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND probe_sources ${dir_sources})
  endforeach()
  add_library(texelkit-scratch-probe OBJECT ${probe_sources})
  texelkit_library_compile_settings(texelkit-scratch-probe)
  texelkit_build_policy(texelkit-scratch-probe probe)
  set(TEXELKIT_SCRATCH_HEADER ${TEXELKIT_GENERATED_DIR}/private/tk_scratch_registers.h)
  add_custom_command(OUTPUT ${TEXELKIT_SCRATCH_HEADER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TEXELKIT_GENERATED_DIR}/private
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/gen/scratch_registers.py
            --objdump ${TEXELKIT_OBJDUMP} ${TEXELKIT_SCRATCH_HEADER} $<TARGET_OBJECTS:texelkit-scratch-probe>
    DEPENDS texelkit-scratch-probe $<TARGET_OBJECTS:texelkit-scratch-probe>
            ${PROJECT_SOURCE_DIR}/gen/scratch_registers.py
    COMMENT "Listing the vector registers each entry writes"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(texelkit-scratch-registers DEPENDS ${TEXELKIT_SCRATCH_HEADER})
endif()

# texelkit_shared_library(target sources...): one shared object of the
# library, hidden by default, exporting exactly the version script's names.
function(texelkit_shared_library target)
  add_library(${target} SHARED ${ARGN} ${TEXELKIT_HEADER})
  texelkit_library_compile_settings(${target})
  if(TARGET texelkit-scratch-registers)
    add_dependencies(${target} texelkit-scratch-registers)
  endif()
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${TEXELKIT_VERSION_SCRIPT}
    INSTALL_RPATH "$ORIGIN")  # finds the platform layer installed beside it
  # No C++ runtime and no start files: the library needs only the C library,
  # and without crtbegin/crtend it has no writable .data or .bss of its own.
  # A name of the version script that no source defines (an export row whose
  # entry is never defined) stops the link, one line per name.
  target_link_options(${target} PRIVATE
    -nostdlib++ -nostartfiles
    -Wl,--version-script=${TEXELKIT_VERSION_SCRIPT} -Wl,--no-undefined-version
    -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--no-undefined -Wl,--as-needed)
  if(TARGET texelkit-platform)
    target_link_libraries(${target} PRIVATE texelkit-platform)
  endif()
endfunction()

texelkit_shared_library(texelkit ${TEXELKIT_SOURCES})
# The x86-64 form's files say their target: libtexelkit-x86_64.so.1.
if(TEXELKIT_TARGET_X86_64)
  set_target_properties(texelkit PROPERTIES OUTPUT_NAME texelkit-x86_64)
  texelkit_build_policy(texelkit x86_64)
else()
  texelkit_build_policy(texelkit release)
endif()

# libtexelkit-checked.so: the same entries from the same sources, each first
# checking its caller's preconditions (checked/, compiled only into this
# library) and aborting with one line on standard error when one is broken.
option(TEXELKIT_BUILD_CHECKED "Build the checked library libtexelkit-checked.so" ON)
if(TEXELKIT_BUILD_CHECKED)
  file(GLOB checked_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/checked/*.cpp)
  texelkit_shared_library(texelkit-checked ${TEXELKIT_SOURCES} ${checked_sources})
  texelkit_build_policy(texelkit-checked checked)
  # The checks come in from here: checks.h, ahead of every source, turns the
  # entries' TK_CHECK hooks on (frame/export.h leaves them empty).
  target_compile_options(texelkit-checked PRIVATE
    "SHELL:-include ${PROJECT_SOURCE_DIR}/checked/checks.h")
  # A failed check names the entry's caller, found by unwinding the stack:
  # with frame pointers the unwind rules hold at every call, also where the
  # compiler merges the pushes of two calls of the report.
  target_compile_options(texelkit-checked PRIVATE -fno-omit-frame-pointer)
endif()

# libtexelkit-fuzz.so, for the fuzz targets only (tests/fuzz; never
# installed): the same library with libFuzzer's coverage instrumentation, so
# that the fuzzer is steered by the library's own branches and compares, not
# only by the targets'. The callbacks of the instrumentation are defined by
# the fuzz target that loads it.
if(TEXELKIT_BUILD_TESTS AND NOT TEXELKIT_TARGET_X86_64)
  texelkit_shared_library(texelkit-fuzz ${TEXELKIT_SOURCES})
  texelkit_build_policy(texelkit-fuzz release)
  target_compile_options(texelkit-fuzz PRIVATE -fsanitize=fuzzer-no-link)
  get_target_property(fuzz_link_options texelkit-fuzz LINK_OPTIONS)
  list(REMOVE_ITEM fuzz_link_options -Wl,--no-undefined)
  set_target_properties(texelkit-fuzz PROPERTIES LINK_OPTIONS "${fuzz_link_options}")
endif()
