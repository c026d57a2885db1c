// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/form1.h"

#include "forms/fonts.h"
#include "iconpixels.h"

#include <Qt>

namespace {

// Shared by the form, the label and the four options, so that the controls blend into the window;
// a change here reaches them all.
const QColor background(128, 255, 128);
const forms::Font labelFont{QStringLiteral("MS Sans Serif"), 13.5, false, true};
const forms::Font optionFont{QStringLiteral("MS Sans Serif"), 13.5, false, false};
const forms::Font buttonFont{QStringLiteral("Times New Roman"), 14.25, true, false};

} // namespace

// The design layout, in twips.
void Form1::useItsFonts() { forms::useAsApplicationFont(labelFont); }

// form is declared first in the class and so is built first, which the controls need: each takes
// it in its own constructor.
Form1::Form1()
    : form(QStringLiteral("Form1"), 6330, 5925), Label1(form, QStringLiteral("Label1")),
      Image1(form, QStringLiteral("Image1")), Option1(form, QStringLiteral("Option1")),
      Option2(form, QStringLiteral("Option2")), Option3(form, QStringLiteral("Option3")),
      Option4(form, QStringLiteral("Option4")), Command1(form, QStringLiteral("Command1")),
      Command2(form, QStringLiteral("Command2")) {
    form.setCaption(QStringLiteral("Программа тестирования"));
    form.setBackColor(background);
    form.setIcon(programIcon);

    Label1.move(240, 120, 5775, 495);
    Label1.setCaption(QStringLiteral("Вопрос:"));
    Label1.setFont(labelFont);
    Label1.setBackColor(background);
    Label1.setForeColor(forms::SystemColor::Highlight);

    Image1.move(120, 720, 6015, 1935);
    // The name for a picture without its own description, set here so that the image has one from
    // the start.
    Image1.setAccessibleName(unnamedPicture);

    // Tops are 480 twips apart and an option is 435 high, which leaves 45 between neighbours. The
    // last one ends at 4320 + 435 = 4755, above the buttons at 5160.
    const int optionTops[] = {2880, 3360, 3840, 4320};
    for (int i = 1; i <= 4; ++i) {
        forms::OptionButton& option = Option(i);
        option.move(240, optionTops[i - 1], 4815, 435);
        option.setCaption(QStringLiteral("Ответ %1").arg(i));
        option.setFont(optionFont);
        option.setBackColor(background);
    }

    Command1.move(240, 5160, 1335, 615);
    Command1.setCaption(QStringLiteral("Ok"));
    Command1.setFont(buttonFont);
    Command2.move(3480, 5160, 1335, 615);
    Command2.setCaption(QStringLiteral("Выход"));
    Command2.setFont(buttonFont);

    // Option4 comes last, after both buttons, although it stands above them in the window; the
    // order is not that of the positions.
    form.setTabOrder({&Option1, &Option2, &Option3, &Command1, &Command2, &Option4});
    connectEvents();
}

// Numbers count from 1. A number other than 1, 2 or 3 gives Option4 without a failure, so callers
// keep i within 1..4 themselves.
forms::OptionButton& Form1::Option(int i) {
    switch (i) {
    case 1:
        return Option1;
    case 2:
        return Option2;
    case 3:
        return Option3;
    default:
        return Option4;
    }
}
