// SPDX-License-Identifier: GPL-3.0-or-later
// The checker counts a picture whose metadata hold only what its camera wrote there (a stock
// wording, its own make or model, its file's name) among those without a description.

#include "camerapictures.h"
#include "check/checker.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::TestFolder;

namespace {

// Each picture alone in a test, so that a picture counted wrongly one way cannot make up for
// another counted wrongly the other.
TEST(CheckCameraText, APictureOfOnlyItsCamerasTextCountsAsUndescribed) {
    for (const testsupport::CameraPicture& c : testsupport::cameraPictures()) {
        if (!c.loads)
            continue;
        TestFolder folder;
        folder.write(c.fileName, c.bytes);
        folder.writeTest(
            QStringLiteral("Тест\n.\nВсе\n0\n.\nВопрос\n\\%1\nДа\n.1\n").arg(c.fileName));
        const check::Report report = check::checkFolder(folder.path());
        ASSERT_EQ(report.status, 0) << c.name << ": " << report.err.join("\n").toStdString();
        EXPECT_TRUE(report.out.contains(
            QStringLiteral("Картинок без описания: %1 из 1").arg(c.description.isEmpty() ? 1 : 0)))
            << c.name << ":\n"
            << report.out.join("\n").toStdString();
    }
}

} // namespace
