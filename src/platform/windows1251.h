// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Cyrillic code pages, each decoded by a table of its own: Qt's decoders for them are
// ICU's, whose tables cost a megabyte of memory at start, and a Qt built without ICU (as on
// Windows) has none.

#include <QByteArrayView>
#include <QString>

namespace platform {

// bytes as Windows-1251, the code page of test files made on Russian Windows; 0x98, which the
// code page leaves unassigned, is U+0098, as Windows itself decodes it.
QString fromWindows1251(QByteArrayView bytes);

// bytes as KOI8-R (Windows' code page 20866), the code page of Russian Unix.
QString fromKoi8r(QByteArrayView bytes);

// bytes as DOS code page 866, of Russian DOS and of the Windows console.
QString fromCp866(QByteArrayView bytes);

} // namespace platform
