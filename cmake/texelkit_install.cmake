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
#
# The libraries and everything that differs between architectures (the CMake
# package, the pkg-config file, the bitcode) go to the architecture's own
# library directory, lib/<multiarch tuple>: lib/i386-linux-gnu from this tree,
# lib/x86_64-linux-gnu from the x86-64 one. That is Debian's layout, the
# packages' (/usr/lib/i386-linux-gnu), and the same for every prefix, so that
# a test's install is what the packages hold and the two architectures' files
# never share a directory. (GNUInstallDirs chooses it only for the prefix /usr
# and never for a cross build, which both trees are.) -DCMAKE_INSTALL_LIBDIR=lib
# gives a flat tree. A tree configured while lib was the default (GNUInstallDirs
# has run there, this file's default is not yet recorded) moves to the tuple's
# directory.
set(texelkit_libdir lib)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(texelkit_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
if(NOT DEFINED CMAKE_INSTALL_LIBDIR OR CMAKE_INSTALL_LIBDIR STREQUAL "${TEXELKIT_DEFAULT_LIBDIR}"
   OR (NOT DEFINED TEXELKIT_DEFAULT_LIBDIR AND DEFINED _GNUInstallDirs_LAST_CMAKE_INSTALL_PREFIX
       AND CMAKE_INSTALL_LIBDIR STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR ${texelkit_libdir} CACHE PATH "Object code libraries (${texelkit_libdir})" FORCE)
endif()
set(TEXELKIT_DEFAULT_LIBDIR ${texelkit_libdir} CACHE INTERNAL "The default CMAKE_INSTALL_LIBDIR")
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The x86-64 tree installs only its libraries and bitcode modules (component
# x86_64), in its own library directory; the headers, manifest and packages
# are the i386 tree's, and the headers serve both targets.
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
#   cmake -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/i386-linux-gnu/cmake/texelkit/i386-clang.cmake
install(FILES ${PROJECT_BINARY_DIR}/texelkit-config.cmake ${PROJECT_BINARY_DIR}/texelkit-config-version.cmake
              ${PROJECT_BINARY_DIR}/texelkit-config-version-basic.cmake
              ${PROJECT_SOURCE_DIR}/cmake/i386-clang.cmake
  DESTINATION ${TEXELKIT_INSTALL_CMAKEDIR} COMPONENT development)
# A project of another architecture (an ordinary 64-bit one) does not look in
# lib/i386-linux-gnu; it finds the architecture-independent package in
# share/cmake/texelkit, which refuses it and names the toolchain file (and
# serves a project without languages the architecture installed).
get_filename_component(TEXELKIT_LIBDIR_PARENT ${CMAKE_INSTALL_LIBDIR} DIRECTORY)
if(TEXELKIT_LIBDIR_PARENT)
  set(any_arch_dir ${CMAKE_INSTALL_DATADIR}/cmake/texelkit)
  file(RELATIVE_PATH TEXELKIT_ANY_ARCH_UP /root/${any_arch_dir} /root)
  string(REGEX REPLACE "/$" "" TEXELKIT_ANY_ARCH_UP ${TEXELKIT_ANY_ARCH_UP})
  foreach(file texelkit-config texelkit-config-version)
    string(REPLACE texelkit- texelkit-any-arch- template ${file})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${template}.cmake.in ${PROJECT_BINARY_DIR}/any-arch/${file}.cmake @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/any-arch/${file}.cmake DESTINATION ${any_arch_dir} COMPONENT development)
  endforeach()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/docs/sampler-map.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)

# The file finds its prefix from its own place, so the tree can be moved.
file(RELATIVE_PATH TEXELKIT_PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" TEXELKIT_PC_UP ${TEXELKIT_PC_UP})
configure_file(${PROJECT_SOURCE_DIR}/cmake/texelkit.pc.in ${PROJECT_BINARY_DIR}/texelkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/texelkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
