# Debian packages, one per install component (cmake/texelkit_install.cmake):
#   libtexelkit1       runtime: libtexelkit, the platform layer, the checked library
#   libtexelkit-dev    development: headers, CMake and pkg-config files, the
#                      toolchain file, the sampler map (and the bitcode, when
#                      it is built)
#   texelkit-manifest  manifest: texelkit.json and its schema (Architecture: all)
#   texelkit-tools     tools: the image tools and their man pages
#   texelkit-query     query: texelkit-query and its man page (Architecture: all,
#                      so that python3 is the host's own)
# Built with: cpack --config build/CPackConfig.cmake (or ninja -C build package).
# The files go under /usr; the architecture-dependent packages are i386, their
# libraries and architecture-dependent files in /usr/lib/i386-linux-gnu
# (CMAKE_INSTALL_LIBDIR), so that the runtime and development packages are
# Multi-Arch: same (installable beside another architecture's: each of their
# files is either in the architecture's directory or the same for every
# architecture, as the headers, documents and share/cmake/texelkit are). The
# shared objects' and programs' dependencies are computed from the binaries
# (dpkg-shlibdeps); libtexelkit1 carries a symbols file and shlibs file for
# its dependents and activates the ldconfig trigger; every package has its
# copyright file; binaries are stripped (the debug information stays out of
# the packages: the build tree keeps it).
set(TEXELKIT_PACKAGE_MAINTAINER "texelkit developers <texelkit@example.org>" CACHE STRING
  "The Maintainer field of every package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME texelkit)
set(CPACK_PACKAGE_VENDOR "texelkit")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TEXELKIT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TEXELKIT_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development manifest tools query)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_STRIP_FILES ON)
set(major ${PROJECT_VERSION_MAJOR})
# texelkit_multi_arch(COMPONENT VALUE): the package's Multi-Arch field. CPack
# 3.25 has no variable for it; it goes in as a line after the Priority field's.
function(texelkit_multi_arch component value)
  set(CPACK_DEBIAN_${component}_PACKAGE_PRIORITY "optional\nMulti-Arch: ${value}" PARENT_SCOPE)
endfunction()

# The runtime package: its dependencies from the binaries, a symbols file
# naming every exported name, the shlibs file, and the ldconfig trigger.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtexelkit${major})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
texelkit_multi_arch(RUNTIME same)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "texelkit image-access library for OpenCL kernels (shared libraries)\nlibtexelkit.so, its platform layer libtexelkit-platform.so and the checked library\nlibtexelkit-checked.so, which tests every caller precondition.")
set(package_control ${PROJECT_BINARY_DIR}/package-control)
file(MAKE_DIRECTORY ${package_control})
file(WRITE ${package_control}/triggers "activate-noawait ldconfig\n")
file(WRITE ${package_control}/shlibs
  "libtexelkit ${major} libtexelkit${major} (>= ${PROJECT_VERSION})\n"
  "libtexelkit-platform ${major} libtexelkit${major} (>= ${PROJECT_VERSION})\n"
  "libtexelkit-checked ${major} libtexelkit${major} (>= ${PROJECT_VERSION})\n")
add_custom_command(OUTPUT ${package_control}/symbols
  COMMAND ${CMAKE_COMMAND} -DEXPORTS=${TEXELKIT_EXPORTS_TXT} -DPLATFORM_MAP=${PROJECT_SOURCE_DIR}/platform/exports.map
          -DOUT=${package_control}/symbols -DMAJOR=${major} -P ${PROJECT_SOURCE_DIR}/cmake/texelkit_symbols.cmake
  DEPENDS ${TEXELKIT_EXPORTS_TXT} ${PROJECT_SOURCE_DIR}/platform/exports.map
          ${PROJECT_SOURCE_DIR}/cmake/texelkit_symbols.cmake texelkit-generated
  COMMENT "Writing the packages' symbols file" VERBATIM)
add_custom_target(texelkit-package-symbols ALL DEPENDS ${package_control}/symbols)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  "${package_control}/shlibs;${package_control}/symbols;${package_control}/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtexelkit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
texelkit_multi_arch(DEVELOPMENT same)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libtexelkit${major} (= ${PROJECT_VERSION}), texelkit-manifest (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "texelkit image-access library for OpenCL kernels (development files)\nC and OpenCL C headers, texelkit/runtime.h, the CMake package and pkg-config file,\nthe i386 toolchain file for CMake consumers, the bitcode module and the sampler map.")

set(CPACK_DEBIAN_MANIFEST_PACKAGE_NAME texelkit-manifest)
set(CPACK_DEBIAN_MANIFEST_PACKAGE_ARCHITECTURE all)
# Data for every architecture (Multi-Arch: foreign): the i386 development
# package's dependency on it is met by the host's own.
texelkit_multi_arch(MANIFEST foreign)
set(CPACK_DEBIAN_MANIFEST_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_MANIFEST_DESCRIPTION
  "texelkit image-access library for OpenCL kernels (manifest)\ntexelkit.json, every entry and data object with its types, registers and stack\nslots, the descriptor's layout, the format table and the sampler map, with its\nJSON schema: what a compiler or runtime binds the library from.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME texelkit-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
# The library they link is this build's (libtexelkit1 is not installed here).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/platform)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libtexelkit${major} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
  "texelkit image-access library for OpenCL kernels (image tools)\ntexelkit-gallery, which renders a sheet of every sampler, and texelkit-resample,\nwhich resizes PNG and JPEG images through the library's reads.")

set(CPACK_DEBIAN_QUERY_PACKAGE_NAME texelkit-query)
set(CPACK_DEBIAN_QUERY_PACKAGE_ARCHITECTURE all)
texelkit_multi_arch(QUERY foreign)
set(CPACK_DEBIAN_QUERY_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_QUERY_PACKAGE_DEPENDS "python3, texelkit-manifest (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_QUERY_DESCRIPTION
  "texelkit image-access library for OpenCL kernels (manifest query)\ntexelkit-query prints the entries that serve an OpenCL sampler on an image\nformat, with their prototypes, and any entry's record from texelkit.json.")

# /usr/share/doc/<package>/copyright in each package.
set(copyright ${PROJECT_BINARY_DIR}/package-doc/copyright)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) [^\n]*" holder "${license}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${holder}")
# The license text as a field's continuation lines: each indented by one
# space, an empty line as " .".
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license_field "${license}")
string(REPLACE "\n" "\n " license_field "${license_field}")
file(WRITE ${copyright}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: texelkit\n\nFiles: *\nCopyright: ${holder}\nLicense: MIT\n ${license_field}\n")
foreach(component runtime development manifest tools query)
  string(TOUPPER ${component} upper)
  install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component})
endforeach()

include(CPack)
