# SPDX-License-Identifier: GPL-3.0-or-later
# Installation as a desktop program (the program, the checker, the menu entry, the icon in the
# hicolor theme, the authors' guide) and its Debian package.
include(GNUInstallDirs)

install(TARGETS mctest mctest-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/app/mctest.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN ITEMS 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/icons/mctest-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME mctest.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/src/app/icons/mctest.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/docs/test-format.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mctest)
set(CPACK_PACKAGE_CONTACT "mctest developers <mctest@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiple-choice test program, with a checker for authors")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "mctest administers a multiple-choice test written in a plain-text file, test.txt, in\n"
    "the folder it is started from. The interface is in Russian. mctest-check shows a\n"
    "test's authors what the program will make of their file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# Debian's Qt with its platform plugins (xcb and offscreen come with libqt6gui6, the rest with
# qt6-qpa-plugins), the image-format plugins for TIFF and WebP (and SVG, with libqt6svg6), and
# the fonts that stand in for the window's Windows fonts. The C and C++ libraries come with Qt;
# libwebp, libtiff, giflib and libpng are the picture loader's own decoders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), qt6-qpa-plugins, qt6-image-formats-plugins, libqt6svg6, fonts-liberation, libwebp7, libtiff6, libgif7, libpng16-16")
include(CPack)
