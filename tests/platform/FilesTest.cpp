// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"
#include "testsupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using testsupport::TestFolder;

// A folder is listed once for the names looked up in it regardless of letter case, and
// listed again once it has changed.
TEST(Files, AFolderChangedSinceItsLastLookupIsListedAgain) {
    TestFolder folder;
    folder.write(QStringLiteral("Кот.png"), "a");
    const QString dir = folder.path();
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("КОТ.PNG")}), dir + QStringLiteral("/Кот.png"));
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("ПЁС.PNG")}), dir + QStringLiteral("/ПЁС.PNG"));
    folder.write(QStringLiteral("пёс.png"), "b");
    // The folder's time, as the file system may keep it no finer than the two writes came.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), times, 0), 0);
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("ПЁС.PNG")}), dir + QStringLiteral("/пёс.png"));
    // The exact name comes first, also where another case was found before.
    folder.write(QStringLiteral("КОТ.PNG"), "c");
    EXPECT_EQ(platform::lookUpPath(dir, {QStringLiteral("КОТ.PNG")}), dir + QStringLiteral("/КОТ.PNG"));
}
