// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared helpers for the tests: a temporary test folder that is the working directory while
// it lives, file writers in either encoding, generated pictures, and an offscreen Form1.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

// Failing comparisons print texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace testsupport {

// The colours of writePicture's drawing: a yellow top-left quarter on blue.
inline const QColor pictureYellow(230, 200, 30);
inline const QColor pictureBlue(40, 90, 200);

// Two colours alike within what a lossy format or a scaled picture changes: each channel
// closer than 40.
bool near(QColor a, QColor b);
std::string describe(QColor color);

// Lines joined with CR LF (or lineEnd) and encoded as Windows-1251 (the default) or UTF-8.
enum class Encoding { Cp1251, Utf8 };
QByteArray testFileBytes(const QString& text, Encoding encoding = Encoding::Cp1251,
                         const QString& lineEnd = QStringLiteral("\r\n"));
// bytes as Windows-1251, by a decoder other than the program's: Qt's (ICU's), or on Windows,
// where Qt has no ICU, Windows' own.
QString referenceCp1251(const QByteArray& bytes);

// Runs one of the picture tools Debian has (ImageMagick's convert, cwebp, tiffset...) to make
// a test picture; throws when it fails.
void runTool(const QString& program, const QStringList& arguments);

// A file's bytes; throws when it cannot be read.
QByteArray readAll(const QString& path);

// A fresh folder, made the working directory until it is destroyed.
class TestFolder {
public:
    TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes to name (folders made as needed); returns the file's path.
    QString write(const QString& name, const QByteArray& bytes) const;
    // Writes test.txt from lines joined with CR LF, in Windows-1251.
    QString writeTest(const QString& text, Encoding encoding = Encoding::Cp1251) const;
    // A picture of exactly width x height in the format the name's suffix says.
    QString writePicture(const QString& name, int width, int height) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// What no regular file is and what blocks whoever opens it to read, as nobody writes to it:
// a FIFO named name in folder on POSIX; on Windows, whose FIFOs lie outside every folder, a
// named pipe of that name. It lasts as long as the object.
class Fifo {
public:
    Fifo(const TestFolder& folder, const QString& name);
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    ~Fifo();

    const QString& path() const { return m_path; }

private:
    QString m_path;
    void* m_pipe = nullptr;
};

// The worst difference of two pictures of one size, by premultiplied channels, so that a
// colour under full transparency counts for nothing, and where it is.
struct Worst {
    int difference = 0;
    QPoint at;
};
Worst worstPixel(const QImage& a, const QImage& b);

// stored, kept as an EXIF or TIFF orientation says, made upright pixel by pixel: 2 mirrored
// left to right, 3 turned half round, 4 mirrored top to bottom, 5 transposed, 6 turned a
// quarter clockwise, 7 transversed, 8 a quarter counter-clockwise.
QImage turnedUpright(const QImage& stored, int orientation);

// The loader's picture at path, which stores stored as orientation says, shown at half its
// upright size, against stored made upright and halved here, each 2x2 block averaged: the
// worst pixel, or a difference of 1000 where the header or the size is not as it should be.
Worst shrunkAgainstUpright(const QString& path, const QImage& stored, int orientation);

// Repeatable noise for a picture's pixels: a hash of the place and a salt.
std::uint32_t noise(int x, int y, int salt = 0);

// Row y of a PNG's pixels as stored before compression: no filter, then the samples of
// every step-th pixel from first, packed at depth bits.
QByteArray pngRow(int y, int first, int step, int width, int samples, int depth,
                  const std::function<int(int x, int y, int sample)>& sample);

} // namespace testsupport
