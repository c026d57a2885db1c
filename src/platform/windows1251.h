// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows-1251, the code page of test files made on Russian Windows, decoded by a table of
// its own: Qt's decoder for it is ICU's, whose tables cost a megabyte of memory at start.

#include <QByteArrayView>
#include <QString>

namespace platform {

// bytes as Windows-1251; 0x98, which the code page leaves unassigned, is U+0098, as Windows
// itself decodes it.
QString fromWindows1251(QByteArrayView bytes);

} // namespace platform
