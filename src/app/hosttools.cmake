# SPDX-License-Identifier: GPL-3.0-or-later
# In a cross build the build tools run here, so they are built for this machine: this same
# tree configured for them alone, with this machine's compiler and Qt.
include(ExternalProject)
set(hosttools_dir ${PROJECT_BINARY_DIR}/hosttools)
ExternalProject_Add(mctest_hosttools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${hosttools_dir}
    CMAKE_ARGS -DMCTEST_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${hosttools_dir} --target mctest_embedicon
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${hosttools_dir}/src/mctest_embedicon)
add_executable(mctest_embedicon IMPORTED)
set_target_properties(mctest_embedicon PROPERTIES
    IMPORTED_LOCATION ${hosttools_dir}/src/mctest_embedicon)
set(embedicon_depends mctest_hosttools)
