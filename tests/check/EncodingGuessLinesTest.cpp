// SPDX-License-Identifier: GPL-3.0-or-later
// The code-page warning names the line of the file's first byte above 127, and quotes that
// line, whatever ends the file's lines: CR LF, LF or a lone CR, as the line source counts them.

#include "check/checker.h"
#include "check/encodingguess.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

using testsupport::TestFolder;

namespace {

// The level text on line 4 is the first with Russian letters, after an empty line 2.
const QString sentence = QStringLiteral("Проверка знаний по географии для учеников седьмого "
                                        "класса средней школы: материки, океаны, реки и горы");
const QStringList lines = {
    QStringLiteral("Test"), QString(),           QStringLiteral("."),  sentence,
    QStringLiteral("0"),    QStringLiteral("."), QStringLiteral("Q?"), QStringLiteral("."),
    QStringLiteral("A"),    QStringLiteral(".1")};

QByteArray koi8(const QString& text) {
    QStringEncoder encoder("KOI8-R");
    return encoder.encode(text);
}

const struct {
    const char* name;
    const char* end;
} lineEnds[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"lone CR", "\r"}};

} // namespace

TEST(EncodingGuessLines, TheWarningNamesAndQuotesTheLineWhateverEndsTheLines) {
    for (const auto& c : lineEnds) {
        SCOPED_TRACE(c.name);
        const QByteArray file = koi8(lines.join(QLatin1String(c.end)) + QLatin1String(c.end));
        // Whole, and a byte at a time, so that a CR LF is split between two pieces.
        for (const qsizetype piece : {file.size(), qsizetype(1)}) {
            check::CodePageGuess guess;
            for (qsizetype at = 0; at < file.size(); at += piece)
                guess.feed(QByteArrayView(file).sliced(at, std::min(piece, file.size() - at)));
            EXPECT_EQ(guess.verdict(), check::CodePage::Koi8r) << piece;
            EXPECT_EQ(guess.firstLine(), 4) << piece;
            EXPECT_EQ(guess.sampleLine(), koi8(sentence)) << piece;
        }

        TestFolder folder;
        folder.write(QStringLiteral("test.txt"), file);
        const check::Report report = check::checkFolder(folder.path());
        ASSERT_EQ(report.status, 0) << report.err.join(u'\n').toStdString();
        ASSERT_FALSE(report.out.isEmpty());
        const QString path = QFileInfo(folder.path()).canonicalFilePath() + "/test.txt";
        const QString expected =
            path + QStringLiteral(":4: предупреждение: файл, похоже, сохранён в кодировке KOI8-R, "
                                  "а программа читает его как Windows-1251: вместо «Проверка "
                                  "знаний по географии для учеников» ученик увидит «");
        EXPECT_TRUE(report.out[0].startsWith(expected)) << report.out[0].toStdString();
    }
}
