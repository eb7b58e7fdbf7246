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

add_library(texelkit SHARED ${TEXELKIT_SOURCES} ${TEXELKIT_HEADER})
add_dependencies(texelkit texelkit-generated)
target_include_directories(texelkit
  PUBLIC $<BUILD_INTERFACE:${TEXELKIT_GENERATED_DIR}/include>
         $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(texelkit PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${TEXELKIT_VERSION_SCRIPT}
  INSTALL_RPATH "$ORIGIN")  # finds the platform layer installed beside it
target_compile_options(texelkit PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
  -fno-semantic-interposition -Wall -Wextra)
# No C++ runtime and no start files: the library needs only the C library,
# and without crtbegin/crtend it has no writable .data or .bss of its own.
target_link_options(texelkit PRIVATE
  -nostdlib++ -nostartfiles
  -Wl,--version-script=${TEXELKIT_VERSION_SCRIPT}
  -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--no-undefined -Wl,--as-needed)
if(TARGET texelkit-platform)
  target_link_libraries(texelkit PRIVATE texelkit-platform)
endif()
