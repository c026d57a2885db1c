// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/grammar.h"
#include "window/form1.h"

// The title becomes the window's caption and the description the label's text.
void Form1::info() {
    form.setCaption(testfile::title(testFile));
    Label1.setCaption(testfile::description(testFile));
    Command1.setCaption(QStringLiteral("Ok"));
}

void Form1::getLevel() { testfile::levels(testFile, levelTexts, levelMins); }
