// SPDX-License-Identifier: GPL-3.0-or-later
// Every seed of the fuzz corpora and every input that once found a fault, run through the
// fuzz targets' own functions in the ordinary build.

#include "fuzzinput.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList inputsOf(const QString& target) {
    QStringList files;
    for (const char* kind : {"corpus", "regressions"}) {
        QDirIterator it(QStringLiteral(MCTEST_FUZZ_DIR "/%1/%2").arg(kind, target), QDir::Files);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

void replay(const QString& target, QString (*run)(QByteArrayView)) {
    const QStringList files = inputsOf(target);
    ASSERT_FALSE(files.isEmpty()) << "no inputs for " << target.toStdString();
    for (const QString& name : files) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(run(bytes), QString()) << name.toStdString();
    }
}

} // namespace

TEST(FuzzReplay, TestFileInputs) { replay(QStringLiteral("testfile"), fuzzinput::testFile); }

TEST(FuzzReplay, PictureInputs) { replay(QStringLiteral("picture"), fuzzinput::picture); }
