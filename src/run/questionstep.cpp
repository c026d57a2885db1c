// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/picture.h"
#include "platform/files.h"
#include "testfile/grammar.h"
#include "testfile/numbers.h"
#include "window/form1.h"

// Reads the next question block and shows it: numbered caption, text, picture and the
// answers stacked below, each placed from the one before, shown or not.
void Form1::voprosToScr() {
    questionNo = testfile::nextQuestionNo(questionNo, testFile);
    form.setCaption(QStringLiteral("Вопрос ") + testfile::numberText(questionNo));

    const testfile::QuestionBlock block = testfile::questionBlock(testFile);
    Label1.setCaption(block.text);

    Image1.setTag(noPicture);
    if (block.picture) {
        // Reading a large picture takes a while: until then the window shows this question's
        // text under its caption, not the last question with its answer still chosen.
        form.refresh();
        Image1.setTag(pictureShown);
        // A picture that cannot be loaded is no error: the question goes on without it.
        if (!Image1.loadPicture(picture::picturePath(platform::currentFolder(), *block.picture))) {
            Image1.setTag(noPicture);
        } else {
            // Named by its own description before a screen reader sees it shown: it keeps
            // the name it reads first.
            const QString& description = Image1.picture()->description;
            Image1.setAccessibleName(description.isEmpty() ? unnamedPicture : description);
        }
    }

    for (int i = 1; i <= static_cast<int>(block.answers.size()); ++i) {
        answerPoints(i) = block.answers[i - 1].points;
        Option(i).setCaption(block.answers[i - 1].text);
    }

    if (Image1.tag() == pictureShown)
        showPicture();
    // The question text, which takes the focus, carries the picture's description in its
    // name, for a screen reader to read out with the question (Orca reads a text's name, and
    // never its description). Without one the name is the text itself.
    const QString description =
        Image1.tag() == pictureShown ? Image1.picture()->description : QString();
    Label1.setAccessibleName(description.isEmpty()
                                 ? QString()
                                 : Label1.caption() + QStringLiteral("\nРисунок: ") + description);

    for (int i = 1; i <= 4; ++i) {
        forms::OptionButton& option = Option(i);
        if (option.caption().isEmpty())
            continue;
        if (i > 1)
            option.setTop(Option(i - 1).top() + Option(i - 1).height() + stackGap);
        else if (Image1.tag() == pictureShown)
            option.setTop(Image1.top() + Image1.height() + stackGap);
        else
            option.setTop(Label1.top() + Label1.height() + stackGap);
        option.setVisible(true);
    }
}
