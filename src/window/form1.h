// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's one window: its controls at their design positions, and the test state.
// Its procedures are defined beside the subsystem they belong to: the header reading in
// testfile/, resetForm and showPicture here, the start-up, the question step, the answer
// flow and the result in run/.

#include "forms/controls.h"
#include "testfile/linesource.h"

#include <QString>

#include <array>
#include <cstdint>

class Form1 {
public:
    Form1();

    // The label's font made the application's, before the window is made: then the window
    // loads its own fonts and no other (forms::useAsApplicationFont).
    static void useItsFonts();

    // Start-up: opens the test file and prepares the intro screen.
    void Initialize();
    void show() { form.show(); }

    // Procedures.
    void info();
    void getLevel();
    void resetForm();
    void showPicture();
    void voprosToScr();
    void itog();

    // Event handlers.
    void Command1_Click();
    void Command2_Click();
    void Option_Click(int k);

    // The window and its controls, by their designer names.
    forms::Window form;
    forms::Label Label1;
    forms::Image Image1;
    forms::OptionButton Option1;
    forms::OptionButton Option2;
    forms::OptionButton Option3;
    forms::OptionButton Option4;
    forms::CommandButton Command1;
    forms::CommandButton Command2;

    // Image1's Tag while the question's picture is shown, and otherwise; the room the
    // question step leaves between the controls it stacks, in pixels.
    static constexpr QLatin1String pictureShown{"1"};
    static constexpr QLatin1String noPicture{"0"};
    static constexpr int stackGap = 7;
    // Image1's accessible name for a picture without a description of its own.
    static inline const QString unnamedPicture = QStringLiteral("Рисунок к вопросу");

    // Option(1) is Option1, ... Option(4) is Option4.
    forms::OptionButton& Option(int i);

    // The test state. Tables are indexed 1..4 through the accessors below.
    QString testPath;
    std::int16_t sumPoints = 0;
    std::int16_t questionNo = 0;
    std::int16_t answerNo = 0;
    QString curLine;
    std::array<QString, 4> levelTexts;
    std::array<std::int16_t, 4> levelMins{};
    std::array<std::int16_t, 4> answerPointsTable{};

    QString& levelText(int i) { return levelTexts.at(i - 1); }
    std::int16_t& levelMin(int i) { return levelMins.at(i - 1); }
    std::int16_t& answerPoints(int i) { return answerPointsTable.at(i - 1); }

    // The open test file.
    testfile::LineSource testFile{curLine};

private:
    void connectEvents();
};
