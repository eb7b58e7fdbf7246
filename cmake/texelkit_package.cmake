# Debian packages, one per install component (cmake/texelkit_install.cmake):
#   libtexelkit1     runtime: libtexelkit, the platform layer, the checked library
#   libtexelkit-dev  development: headers, CMake and pkg-config files, the
#                    manifest and its schema, the toolchain file (and the
#                    bitcode, when it is built)
#   texelkit-tools   tools: the programs and their man pages
# Built with: cpack --config build/CPackConfig.cmake (or ninja -C build package).
# The files go under /usr (libraries in /usr/lib); the packages are i386.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME texelkit)
set(CPACK_PACKAGE_VENDOR "texelkit")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Image-access entry points for OpenCL kernels on i386 with AVX2")
set(CPACK_PACKAGE_CONTACT "texelkit developers <texelkit@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtexelkit${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "texelkit shared libraries\n libtexelkit.so, its platform layer and the checked library libtexelkit-checked.so.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtexelkit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libtexelkit${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "texelkit development files\n C and OpenCL C headers, the CMake package and pkg-config file, the manifest\n texelkit.json with its schema, and the i386 toolchain file for CMake consumers.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME texelkit-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
# texelkit-query reads the manifest of the development package.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
  "libtexelkit${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}), libtexelkit-dev (= ${PROJECT_VERSION}), python3")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "texelkit tools\n texelkit-query and the image tools, with their man pages.")

include(CPack)
