# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs: each one file, with its icon and version in its resources and the
# Qt plugins it needs linked in.

# Qt's TIFF plugin links the static libtiff by CMake's FindTIFF, which knows nothing of the
# libraries that libtiff needs in turn; pkg-config's --static list does.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TIFF_STATIC REQUIRED libtiff-4)
if(TARGET TIFF::TIFF)
    set_property(TARGET TIFF::TIFF APPEND PROPERTY INTERFACE_LINK_DIRECTORIES
                 ${TIFF_STATIC_STATIC_LIBRARY_DIRS})
    set_property(TARGET TIFF::TIFF APPEND PROPERTY INTERFACE_LINK_LIBRARIES
                 ${TIFF_STATIC_STATIC_LIBRARIES})
endif()

# The Qt plugins of a program: Windows' own platform and the offscreen one (the checker, the
# tests), the native style, and every picture format Qt reads, as the Linux build has them
# installed.
function(mctest_windows_plugins target)
    qt_import_plugins(${target}
        INCLUDE_BY_TYPE platforms Qt6::QWindowsIntegrationPlugin Qt6::QOffscreenIntegrationPlugin
        INCLUDE_BY_TYPE styles Qt6::QWindowsVistaStylePlugin
        INCLUDE_BY_TYPE imageformats Qt6::QGifPlugin Qt6::QICOPlugin Qt6::QJpegPlugin
            Qt6::QSvgPlugin Qt6::QTiffPlugin Qt6::QWebpPlugin Qt6::QTgaPlugin Qt6::QWbmpPlugin
            Qt6::QICNSPlugin)
endfunction()

function(mctest_windows_resources target description)
    set(name ${target})
    set(icon ${PROJECT_SOURCE_DIR}/src/app/icons/mctest.ico)
    configure_file(${PROJECT_SOURCE_DIR}/src/app/mctest.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
