# The three Debian packages, one per install component, split as Debian
# splits a library: the programs (tamsift), the shared library under its
# SONAME (libveltrax-lidar1) and what building against it needs
# (libveltrax-lidar-dev). Included by packages.cmake.
get_target_property(VELTRAX_LIDAR_SOVERSION Veltrax_LiDAR SOVERSION)
set(VELTRAX_DEB_PROGRAMS tamsift)
set(VELTRAX_DEB_RUNTIME libveltrax-lidar${VELTRAX_LIDAR_SOVERSION})
set(VELTRAX_DEB_DEVELOPMENT libveltrax-lidar-dev)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision: the packaging is not the upstream source, so the
# package's changelog is changelog.Debian.gz and the project's own is
# changelog.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE tamsift)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Veltrax LiDAR Utilities maintainers <maintainers@veltrax.invalid>")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${VELTRAX_DEB_PROGRAMS})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VELTRAX_DEB_RUNTIME})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${VELTRAX_DEB_DEVELOPMENT})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Each package's summary is the first line of its own description: CPack
# would put a summary it is given, or the project's description, above it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "attribute-range subsetting of LAS point clouds
Tamsift copies the points of an ASPRS LAS 1.0-1.2 file whose chosen attribute
lies in an inclusive range to a new LAS file, and rewrites the new file's
point count, counts by return and bounding box.")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Veltrax LiDAR toolkit, shared library
The toolkit of the Veltrax LiDAR Utilities: ASPRS LAS 1.0-1.2 record layouts,
a LAS file validator, the header-statistics rewriter, header initialisers,
index-carrying quicksorts and argument validators.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Veltrax LiDAR toolkit, development files
The C-compatible header of the Veltrax LiDAR toolkit, the link to its shared
library, a CMake package (find_package(Veltrax_LiDAR)) and a pkg-config file.")
# The run-time dependencies from the libraries that the binaries load; the
# toolkit itself is found in the build tree and depended on through the
# components below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(VELTRAX_LIDAR_BINARY_DIR Veltrax_LiDAR BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VELTRAX_LIDAR_BINARY_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The ldconfig trigger refreshes the linker's cache. CPack would also write
# ldconfig calls into a postinst and a postrm that it is not given, which
# Debian has replaced by the trigger; naming scripts that do not exist keeps
# them out of the package.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/cmake/debian/triggers
  ${PROJECT_BINARY_DIR}/debian/no-script/postinst
  ${PROJECT_BINARY_DIR}/debian/no-script/postrm)

# Each package's copyright (DEP-5, the licence's terms from LICENSE),
# changelog and lintian overrides.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VELTRAX_LICENSE)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)" VELTRAX_LICENSE "${VELTRAX_LICENSE}")
set(VELTRAX_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" VELTRAX_LICENSE_TERMS)
string(REPLACE "\n\n" "\n.\n" VELTRAX_LICENSE_TERMS "${VELTRAX_LICENSE_TERMS}")
string(REPLACE "\n" "\n " VELTRAX_LICENSE_TERMS " ${VELTRAX_LICENSE_TERMS}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)

file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog VELTRAX_DEB_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VELTRAX_DEB_CHANGELOG_TOP MATCHES "^tamsift \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog has no entry for ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE} on top")
endif()
veltrax_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
veltrax_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/debian/changelog.gz)
add_custom_target(debian_changelogs ALL
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz ${PROJECT_BINARY_DIR}/debian/changelog.gz)

foreach(component IN ITEMS PROGRAMS RUNTIME DEVELOPMENT)
  string(TOLOWER ${component} name)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VELTRAX_DEB_${component}} COMPONENT ${name})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${VELTRAX_DEB_${component}} COMPONENT ${name})
endforeach()
install(FILES README.md ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${VELTRAX_DOC_DESTINATION})
