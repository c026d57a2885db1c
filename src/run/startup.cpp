// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"
#include "testfile/grammar.h"
#include "window/form1.h"

// Runs before the window is first shown.
void Form1::Initialize() {
    // A test set copied from Windows may call it TEST.TXT or Test.txt.
    testPath = platform::lookUpPath(platform::currentFolder(), {QStringLiteral("test.txt")});
    testFile.open(testPath);
    // A fault anywhere in the file is found now, before the student begins, rather than
    // when the student reaches it and would lose every answer given so far.
    testfile::checkWholeFile(testFile);
    resetForm();
    info();
    getLevel();
    form.setScaleMode(forms::ScaleMode::Pixel);
    Command1.setTag(QStringLiteral("0"));
    Label1.setWordWrap(true);
    Label1.setAutoSize(true);
    // Ok takes the focus when the window opens, and a screen reader reads the description
    // with it.
    Command1.setAccessibleDescription(Label1.caption());
}

void Form1::Command2_Click() { form.unload(); }
