// SPDX-License-Identifier: GPL-3.0-or-later
// KOI8-R and DOS 866 by the program's own tables, against Qt's decoders (ICU's), which a Qt
// built without ICU lacks.

#include "platform/windows1251.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

const struct {
    const char* name;
    QString (*ours)(QByteArrayView);
    const char* icuName;
    // «Привет, Ёж ёж» in the code page.
    QByteArray greeting;
} pages[] = {
    {"KOI8-R", platform::fromKoi8r, "KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4, \xb3\xd6 \xa3\xd6"},
    {"CP866", platform::fromCp866, "IBM866", "\x8f\xe0\xa8\xa2\xa5\xe2, \xf0\xa6 \xf1\xa6"},
};

} // namespace

// The upper half against ICU; the lower half as ASCII, as Windows decodes it: ICU's IBM866 moves
// 0x1A, 0x1C and 0x7F about, as IBM's own tables do.
TEST(CodePage, EveryByteDecodesAsWindowsAndIcuDecodeIt) {
    for (const auto& page : pages) {
        for (int byte = 0; byte < 0x80; ++byte) {
            const char in = char(byte);
            EXPECT_EQ(page.ours(QByteArrayView(&in, 1)), QString(QChar(byte)))
                << page.name << " byte " << byte;
        }
        QStringDecoder reference(page.icuName);
        if (!reference.isValid())
            GTEST_SKIP() << "Qt here has no decoder for " << page.icuName << " to compare with";
        for (int byte = 0x80; byte < 0x100; ++byte) {
            const char in = char(byte);
            const QString theirs = reference.decode(QByteArrayView(&in, 1));
            ASSERT_FALSE(reference.hasError()) << page.name << " byte " << byte;
            EXPECT_EQ(page.ours(QByteArrayView(&in, 1)), theirs) << page.name << " byte " << byte;
        }
    }
}

TEST(CodePage, TextDecodesCharacterByCharacterInOrder) {
    for (const auto& page : pages) {
        EXPECT_EQ(page.ours(page.greeting), QStringLiteral("Привет, Ёж ёж")) << page.name;
        EXPECT_EQ(page.ours(QByteArrayView()), QString()) << page.name;
    }
}
