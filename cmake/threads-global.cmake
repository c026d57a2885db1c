# SPDX-License-Identifier: GPL-3.0-or-later
# Included after project() by the Windows build of Qt's image formats (tools/windows.sh).
find_package(Threads REQUIRED)
set_property(TARGET Threads::Threads PROPERTY IMPORTED_GLOBAL TRUE)
