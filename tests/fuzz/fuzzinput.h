// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets do with one input, shared with the replay tests so that the corpus
// and every input that once found a fault keep being run in the ordinary build.
// Each returns an empty text when the program dealt with the input as it must, else what
// went wrong. A crash, a hang, a leak or undefined behaviour is for the sanitizers to catch.

#include <QByteArrayView>
#include <QString>

namespace fuzzinput {

// bytes as test.txt, through the start-up check and then read as the run reads it: either
// the whole test reads through, or a failure names a line of the file, the same for both.
QString testFile(QByteArrayView bytes);

// bytes as a picture file: its header, then its pixels at the size the window would show.
QString picture(QByteArrayView bytes);

} // namespace fuzzinput
