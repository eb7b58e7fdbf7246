# Installation: the library, the checked library and the platform layer
# (each when it is built), the headers, the manifest and its schema, the
# bitcode module, a pkg-config file, a CMake package with the imported targets
# texelkit::texelkit and texelkit::texelkit-checked, and the toolchain file
# that makes a consumer's CMake project build for i386.
#
# Every rule names its package component (cmake/texelkit_package.cmake):
# runtime (the shared objects), development (everything a build against the
# library needs), manifest (texelkit.json and its schema), tools (the
# programs built on the library and their man pages) and query
# (texelkit-query, Python, and its man page).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The x86-64 tree installs only its libraries and bitcode modules (component
# x86_64), beside the i386 ones; the headers, manifest and packages are the
# i386 tree's, and the headers serve both targets.
if(TEXELKIT_TARGET_X86_64)
  install(TARGETS texelkit texelkit-platform
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT x86_64 NAMELINK_COMPONENT x86_64)
  install(FILES ${TEXELKIT_BITCODE} ${TEXELKIT_PLATFORM_BITCODE}
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/texelkit COMPONENT x86_64)
  return()
endif()

set(TEXELKIT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/texelkit)
# texelkit::texelkit-checked is a drop-in for texelkit::texelkit.
set(texelkit_libraries texelkit)
if(TARGET texelkit-checked)
  list(APPEND texelkit_libraries texelkit-checked)
endif()
set(installed_targets ${texelkit_libraries})
if(TARGET texelkit-platform)
  list(APPEND installed_targets texelkit-platform)
endif()

foreach(library ${texelkit_libraries})
  # Callers pass 256-bit vectors in ymm registers: they need the same CPU flags.
  target_compile_options(${library} INTERFACE -mavx2 -mfma -mf16c)
  target_include_directories(${library} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()

install(TARGETS ${installed_targets} EXPORT texelkit-targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/texelkit/types.h ${TEXELKIT_HEADER} ${TEXELKIT_CL_HEADER}
              ${TEXELKIT_FORMAT_TABLE} ${TEXELKIT_RUNTIME_HEADER}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/texelkit COMPONENT development)
install(FILES ${TEXELKIT_MANIFEST} ${TEXELKIT_MANIFEST_SCHEMA}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/texelkit COMPONENT manifest)
# texelkit.bc, for kernel compilers that link the library in (TEXELKIT_BITCODE
# of the CMake package, the pkg-config variable bitcode), installed under a
# name that says its target, with texelkit.bc a link to it; the LLVM version
# that wrote it (the compiler's) is TEXELKIT_BITCODE_LLVM_VERSION and the
# pkg-config variable bitcode_llvm_version.
set(TEXELKIT_BITCODE_INSTALLDIR ${CMAKE_INSTALL_LIBDIR}/texelkit)
set(TEXELKIT_BITCODE_TRIPLE i386-unknown-linux-gnu)
set(TEXELKIT_BITCODE_NAME texelkit-${TEXELKIT_BITCODE_TRIPLE}.bc)
string(REGEX MATCH "^[0-9]+" TEXELKIT_BITCODE_LLVM_VERSION "${CMAKE_CXX_COMPILER_VERSION}")
if(TARGET texelkit-bc)
  install(FILES ${TEXELKIT_BITCODE} DESTINATION ${TEXELKIT_BITCODE_INSTALLDIR} RENAME ${TEXELKIT_BITCODE_NAME}
    COMPONENT development)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/bitcode-link)
  file(CREATE_LINK ${TEXELKIT_BITCODE_NAME} ${PROJECT_BINARY_DIR}/bitcode-link/texelkit.bc SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/bitcode-link/texelkit.bc DESTINATION ${TEXELKIT_BITCODE_INSTALLDIR}
    COMPONENT development)
endif()

install(EXPORT texelkit-targets NAMESPACE texelkit:: DESTINATION ${TEXELKIT_INSTALL_CMAKEDIR}
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/texelkit-config.cmake.in
  ${PROJECT_BINARY_DIR}/texelkit-config.cmake INSTALL_DESTINATION ${TEXELKIT_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_DATADIR TEXELKIT_BITCODE_INSTALLDIR)
# The version check CMake writes, wrapped by one that tells a 64-bit project
# how to build for i386 instead of only refusing it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/texelkit-config-version-basic.cmake
  COMPATIBILITY SameMajorVersion)
configure_file(${PROJECT_SOURCE_DIR}/cmake/texelkit-config-version.cmake.in
  ${PROJECT_BINARY_DIR}/texelkit-config-version.cmake @ONLY)
# The toolchain file the library is built with serves its consumers too:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/texelkit/i386-clang.cmake
install(FILES ${PROJECT_BINARY_DIR}/texelkit-config.cmake ${PROJECT_BINARY_DIR}/texelkit-config-version.cmake
              ${PROJECT_BINARY_DIR}/texelkit-config-version-basic.cmake
              ${PROJECT_SOURCE_DIR}/cmake/i386-clang.cmake
  DESTINATION ${TEXELKIT_INSTALL_CMAKEDIR} COMPONENT development)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/docs/sampler-map.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)

# The file finds its prefix from its own place, so the tree can be moved.
file(RELATIVE_PATH TEXELKIT_PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/texelkit.pc.in ${PROJECT_BINARY_DIR}/texelkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/texelkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
