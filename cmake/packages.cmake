# Release packages, made by CPack from the install rules: a zip for Windows
# (from the cross build), three .deb packages for Debian and Ubuntu (from a
# build configured with VELTRAX_DEBIAN_PACKAGES), and a source archive.
#   cpack --config CPackConfig.cmake          the build's binary packages
#   cpack --config CPackSourceConfig.cmake    the source archive
set(CPACK_PACKAGE_NAME Tamsift)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltrax LiDAR Utilities maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Attribute-range subsetting of LAS point clouds, and the Veltrax LiDAR toolkit")
set(CPACK_PACKAGE_DESCRIPTION "Tamsift copies the points of an ASPRS LAS 1.0-1.2 file whose chosen attribute
lies in an inclusive range to a new LAS file and rewrites its header. The zip
also holds the Veltrax LiDAR toolkit, the C-compatible library beneath it,
with its header, CMake package and pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
elseif(VELTRAX_DEBIAN_PACKAGES)
  include(cmake/debian_packages.cmake)
endif()
if(NOT VELTRAX_DEBIAN_PACKAGES)
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${VELTRAX_DOC_DESTINATION})
endif()
# The recipes for a folder of tiles: on Windows the batch file beside the
# programs, on the PATH; elsewhere the Slurm job script with the documents.
if(WIN32)
  install(FILES examples/windows/tamsift-tiles.cmd DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(PROGRAMS examples/slurm/tamsift-tiles.sbatch DESTINATION ${VELTRAX_DOC_DESTINATION}/examples)
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME Tamsift-${PROJECT_VERSION}-source)
# Everything but the version control, build trees and installed test tools.
set(CPACK_SOURCE_IGNORE_FILES
  "^${PROJECT_SOURCE_DIR}/\\\\.git/"
  "^${PROJECT_SOURCE_DIR}/build[^/]*/"
  "^${PROJECT_SOURCE_DIR}/out[^/]*/"
  "^${PROJECT_SOURCE_DIR}/sample_ground\\\\.las$"
  "/node_modules/"
  "\\\\.swp$")

include(CPack)
