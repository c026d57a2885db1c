# SPDX-License-Identifier: GPL-3.0-or-later
# Installation as a desktop program: the program, the checker, the picture decoders' module,
# their manual pages in English and Russian, the menu entry, the icon in the hicolor theme,
# the software centres' metainfo, the authors' guide, and the demo test in the program's data
# folder. debian/ splits it into packages.
include(GNUInstallDirs)

install(TARGETS mctest mctest-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS mctest_decoders LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mctest)
foreach(page IN ITEMS mctest mctest-check)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/ru/${page}.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/src/app/org.mctest.mctest.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/metainfo/org.mctest.mctest.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN ITEMS 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/icons/mctest-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME mctest.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/src/app/icons/mctest.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The guide and the page of a proof sheet it shows.
install(FILES ${PROJECT_SOURCE_DIR}/docs/test-format.md ${PROJECT_SOURCE_DIR}/docs/proof-sheet.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The test file and its pictures only: the folder a teacher may copy to try the program.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mctest/demo
        PATTERN README.md EXCLUDE PATTERN make-pictures.sh EXCLUDE)
