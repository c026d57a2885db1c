// SPDX-License-Identifier: GPL-3.0-or-later
// The proof sheet prints a text whole where it holds a character Qt's painting takes as its
// own: on the screens, which the window draws, and in the key and the level table.

#include "check/checker.h"
#include "check/preview.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <gtest/gtest.h>

using testsupport::TestFolder;

namespace {

// The sheet's text lines as pdftotext reads them, with options.
QStringList lines(const QString& pdf, QStringList options) {
    options << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdf << QStringLiteral("-");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), options);
    EXPECT_TRUE(text.waitForFinished(60000));
    EXPECT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    return QString::fromUtf8(text.readAllStandardOutput()).split(u'\n');
}

} // namespace

TEST(PreviewAsWritten, TextsAfterCharactersQtTakesAsItsOwnArePrinted) {
    TestFolder folder;
    // A line end in the folder's name is a sign in the sheet's header, as in the checker's
    // lines.
    const QString test = QStringLiteral("лист\r\nдва/test.txt");
    folder.write(test, testsupport::testFileBytes(QStringLiteral("Заголовок\u009Cконец\n"
                                                                 "Описание\u2028дальше\n.\n"
                                                                 "Уровень\u2029хорошо\n0\n.\n"
                                                                 "Вопрос\uFFFCпро кота\n.\n"
                                                                 "Один\u009Cхвост\n,1\n"
                                                                 "Два\u2028хвост\n,0\n"
                                                                 "Три\u2029хвост\n,0\n"
                                                                 "Четыре\uFFFCхвост\n.0\n"),
                                                  testsupport::Encoding::Utf8));
    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));
    check::ProofSheet proof(pdf);
    EXPECT_EQ(check::checkFolder(QFileInfo(folder.filePath(test)).path(), &proof).err,
              QStringList());
    ASSERT_EQ(proof.commit(), std::nullopt);
    // The screens' column alone, and the whole sheet.
    const QStringList screens =
        lines(pdf, {QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"),
                    QStringLiteral("0"), QStringLiteral("-W"), QStringLiteral("270"),
                    QStringLiteral("-H"), QStringLiteral("842")});
    const QStringList sheet = lines(pdf, {});

    // The screens show U+009C and U+FFFC as nothing, a separator as a space; the sheet's own
    // text shows U+009C, a control character, by its code.
    const struct {
        const QStringList& printedOn;
        QString line;
    } cases[] = {
        {screens, QStringLiteral("Заголовок<U+009C>конец")},
        {screens, QStringLiteral("Описание дальше")},
        {screens, QStringLiteral("Вопроспро кота")},
        {screens, QStringLiteral("Одинхвост")},
        {screens, QStringLiteral("Два хвост")},
        {screens, QStringLiteral("Три хвост")},
        {screens, QStringLiteral("Четырехвост")},
        {sheet, QStringLiteral("1. Один<U+009C>хвост — 1 балл, лучший")},
        {sheet, QStringLiteral("2. Два хвост — 0 баллов")},
        {sheet, QStringLiteral("3. Три хвост — 0 баллов")},
        {sheet, QStringLiteral("4. Четырехвост — 0 баллов")},
        {sheet,
         QStringLiteral("Уровень 1 (строка 4): «Уровень хорошо» — от 0; его дают суммы 0–1.")},
    };
    EXPECT_TRUE(std::any_of(sheet.cbegin(), sheet.cend(), [](const QString& line) {
        return line.endsWith(QStringLiteral("/лист^M^Jдва/test.txt"));
    })) << sheet.join(u'\n').toStdString();
    for (const auto& c : cases)
        EXPECT_TRUE(c.printedOn.contains(c.line)) << c.line.toStdString() << " not in\n"
                                                  << c.printedOn.join(u'\n').toStdString();
}
