# Installation: the library, the checked library and the platform layer
# (each when it is built), the headers, the manifest, the bitcode module, a pkg-config file and a
# CMake package with the imported targets texelkit::texelkit and
# texelkit::texelkit-checked.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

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
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/texelkit/types.h ${TEXELKIT_HEADER} ${TEXELKIT_CL_HEADER}
              ${TEXELKIT_FORMAT_TABLE}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/texelkit)
install(FILES ${TEXELKIT_MANIFEST} DESTINATION ${CMAKE_INSTALL_DATADIR}/texelkit)
# texelkit.bc, for kernel compilers that link the library in (TEXELKIT_BITCODE
# of the CMake package, the pkg-config variable bitcode).
set(TEXELKIT_BITCODE_INSTALLDIR ${CMAKE_INSTALL_LIBDIR}/texelkit)
if(TARGET texelkit-bc)
  install(FILES ${TEXELKIT_BITCODE} DESTINATION ${TEXELKIT_BITCODE_INSTALLDIR} COMPONENT development)
endif()

install(EXPORT texelkit-targets NAMESPACE texelkit:: DESTINATION ${TEXELKIT_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/texelkit-config.cmake.in
  ${PROJECT_BINARY_DIR}/texelkit-config.cmake INSTALL_DESTINATION ${TEXELKIT_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_DATADIR TEXELKIT_BITCODE_INSTALLDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/texelkit-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/texelkit-config.cmake ${PROJECT_BINARY_DIR}/texelkit-config-version.cmake
  DESTINATION ${TEXELKIT_INSTALL_CMAKEDIR})

# The file finds its prefix from its own place, so the tree can be moved.
file(RELATIVE_PATH TEXELKIT_PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/texelkit.pc.in ${PROJECT_BINARY_DIR}/texelkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/texelkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
