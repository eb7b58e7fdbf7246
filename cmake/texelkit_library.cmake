# libtexelkit.so: every source of the subsystem folders, hidden by default,
# exporting exactly the names of the generated version script.
set(TEXELKIT_SUBSYSTEMS frame coords codecs sampling soa vecsupport)
set(TEXELKIT_SOURCES)
foreach(dir ${TEXELKIT_SUBSYSTEMS})
  file(GLOB dir_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.S)
  list(APPEND TEXELKIT_SOURCES ${dir_sources})
endforeach()

# LLVM IR sources (routines whose calling form C++ cannot spell) are
# compiled by clang like any other object.
foreach(dir ${TEXELKIT_SUBSYSTEMS})
  file(GLOB ir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.ll)
  foreach(ir ${ir_sources})
    get_filename_component(stem ${ir} NAME_WE)
    set(obj ${PROJECT_BINARY_DIR}/ir/${dir}/${stem}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/ir/${dir}
      COMMAND ${CMAKE_C_COMPILER} --target=i386-unknown-linux-gnu -mavx2 -mfma -mf16c -mlzcnt -mbmi
              -O2 -fPIC -c ${ir} -o ${obj}
      DEPENDS ${ir} VERBATIM)
    list(APPEND TEXELKIT_SOURCES ${obj})
    set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  endforeach()
endforeach()

# texelkit_shared_library(target sources...): one shared object of the
# library, hidden by default, exporting exactly the version script's names.
function(texelkit_shared_library target)
  add_library(${target} SHARED ${ARGN} ${TEXELKIT_HEADER})
  add_dependencies(${target} texelkit-generated)
  target_include_directories(${target}
    PUBLIC $<BUILD_INTERFACE:${TEXELKIT_GENERATED_DIR}/include>
           $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${TEXELKIT_VERSION_SCRIPT}
    INSTALL_RPATH "$ORIGIN")  # finds the platform layer installed beside it
  # -g: the debug information describes every exported type and offset, so
  # the ABI baseline (abi/) compares more than names; it changes no code.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    -fno-semantic-interposition ${TEXELKIT_DEBUG_INFO} -Wall -Wextra)
  # No C++ runtime and no start files: the library needs only the C library,
  # and without crtbegin/crtend it has no writable .data or .bss of its own.
  target_link_options(${target} PRIVATE
    -nostdlib++ -nostartfiles
    -Wl,--version-script=${TEXELKIT_VERSION_SCRIPT}
    -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--no-undefined -Wl,--as-needed)
  if(TARGET texelkit-platform)
    target_link_libraries(${target} PRIVATE texelkit-platform)
  endif()
endfunction()

texelkit_shared_library(texelkit ${TEXELKIT_SOURCES})

# libtexelkit-checked.so: the same entries from the same sources, each first
# checking its caller's preconditions (checked/, compiled only into this
# library) and aborting with one line on standard error when one is broken.
option(TEXELKIT_BUILD_CHECKED "Build the checked library libtexelkit-checked.so" ON)
if(TEXELKIT_BUILD_CHECKED)
  file(GLOB checked_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/checked/*.cpp)
  texelkit_shared_library(texelkit-checked ${TEXELKIT_SOURCES} ${checked_sources})
  target_compile_definitions(texelkit-checked PRIVATE TK_CHECKED=1)
endif()
