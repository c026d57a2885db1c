// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include "picture/picture.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
// windows.h's old macros, which would empty testsupport::near.
#undef near
#undef far
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport {

namespace {

#if defined(_WIN32)
// Qt on Windows is built without ICU, so Windows' own code page encodes.
QByteArray toWindows1251(const QString& text) {
    // The Windows call treats a length of 0 as an error, so empty text has to return before it.
    if (text.isEmpty())
        return {};
    const auto wide = reinterpret_cast<const wchar_t*>(text.utf16());
    BOOL lost = FALSE;
    // Without a buffer this call only measures. WC_NO_BEST_FIT_CHARS keeps Windows from putting a
    // similar character in place of one the code page lacks; lost is set instead.
    const int size = ::WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide, int(text.size()),
                                           nullptr, 0, nullptr, &lost);
    QByteArray bytes(size, '\0');
    ::WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), bytes.data(), size,
                          nullptr, &lost);
    if (size == 0 || lost)
        throw std::runtime_error("text not encodable in Windows-1251");
    return bytes;
}

QString fromWindows1251(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    const int size =
        ::MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    ::MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()), wide.data(), size);
    return QString::fromStdWString(wide);
}
#else
QByteArray toWindows1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder.encode(text);
    // The conversion runs when encode's result is turned into a QByteArray, so the error flag can
    // be asked only after that.
    if (encoder.hasError())
        throw std::runtime_error("text not encodable in Windows-1251");
    return bytes;
}

QString fromWindows1251(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}
#endif

} // namespace

// Each channel is judged alone and the bound is strict: 200 and 239 are near, 200 and 240 are not.
// pictureYellow and pictureBlue lie at least 110 apart in every channel, so neither passes for the
// other.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

QString referenceCp1251(const QByteArray& bytes) { return fromWindows1251(bytes); }

std::string describe(QColor color) { return color.name().toStdString(); }

QByteArray testFileBytes(const QString& text, Encoding encoding, const QString& lineEnd) {
    QString crlf = text;
    // The text is expected with bare LFs: a CR LF already in it would become CR CR LF under the
    // default lineEnd. A last line without an LF stays without a line end.
    crlf.replace(QLatin1Char('\n'), lineEnd);
    if (encoding == Encoding::Utf8)
        return crlf.toUtf8();
    return toWindows1251(crlf);
}

void runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not start or runs past 30 seconds.
    // exitStatus is asked before exitCode, which means nothing after a crash.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error("cannot make a test picture with " + program.toStdString() + ": " +
                                 process.readAllStandardError().toStdString());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read back " + path.toStdString());
    return file.readAll();
}

TestFolder::TestFolder() : m_previous(QDir::currentPath()) {
    if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
        throw std::runtime_error("cannot make a temporary test folder");
}

// This body runs before m_dir is destroyed, so the process has left the folder when QTemporaryDir
// removes it; Windows does not delete a current directory. Folders whose lives overlap must end in
// reverse order, or the wrong directory is restored.
TestFolder::~TestFolder() { QDir::setCurrent(m_previous); }

QString TestFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
    return path;
}

QString TestFolder::writeTest(const QString& text, Encoding encoding) const {
    return write(QStringLiteral("test.txt"), testFileBytes(text, encoding));
}

QString TestFolder::writePicture(const QString& name, int width, int height) const {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(pictureBlue);
    QPainter painter(&image);
    // The halves round down: a 5 x 5 picture gets a yellow corner of 2 x 2, and one a single pixel
    // wide or high gets none.
    painter.fillRect(0, 0, width / 2, height / 2, pictureYellow);
    painter.end();
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path))
        throw std::runtime_error("cannot write a test picture");
    return path;
}

#if defined(_WIN32)
// The UUID keeps tests that run at once from meeting at one pipe name. The pipe is outbound and
// nothing here writes to it, so whoever opens it to read waits.
Fifo::Fifo(const TestFolder&, const QString& name)
    : m_path(QStringLiteral("//./pipe/%1-%2")
                 .arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces))) {
    const std::wstring wide = QDir::toNativeSeparators(m_path).toStdWString();
    const HANDLE pipe =
        ::CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                           PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make a named pipe");
    m_pipe = pipe;
}

Fifo::~Fifo() { ::CloseHandle(m_pipe); }
#else
Fifo::Fifo(const TestFolder& folder, const QString& name) : m_path(folder.filePath(name)) {
    if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO");
}

Fifo::~Fifo() { ::unlink(QFile::encodeName(m_path).constData()); }
#endif

// The difference is the largest of any single channel, not a sum. Both pictures must have the same
// size, as a's alone bounds the loops. Of equally bad pixels the first in row order is kept, and
// equal pictures give 0 at (0, 0).
Worst worstPixel(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Worst worst;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            const int d =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > worst.difference)
                worst = {d, {col, row}};
        }
    return worst;
}

QImage turnedUpright(const QImage& stored, int orientation) {
    const int w = stored.width();
    const int h = stored.height();
    const bool turned = orientation >= 5 && orientation <= 8;
    QImage upright(turned ? h : w, turned ? w : h, QImage::Format_ARGB32);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x) {
            // Where upright pixel (x, y) was stored.
            const QPoint from[] = {{x, y}, {w - 1 - x, y}, {w - 1 - x, h - 1 - y}, {x, h - 1 - y},
                                   {y, x}, {y, h - 1 - x}, {w - 1 - y, h - 1 - x}, {w - 1 - y, x}};
            // The table holds one source per orientation, in order from 1, and only the chosen one
            // is read, as the others may lie outside stored. For orientation 6 and a stored 4 x 2,
            // upright is 2 x 4 and its (0, 0) comes from (0, 1), the stored bottom-left corner.
            upright.setPixel(x, y, stored.pixel(from[std::clamp(orientation, 1, 8) - 1]));
        }
    return upright;
}

Worst shrunkAgainstUpright(const QString& path, const QImage& stored, int orientation) {
    const QImage upright = turnedUpright(stored, orientation);
    const auto picture = picture::readPictureHeader(path);
    // ownSize has to be the size after turning, so a loader that ignores orientations 5 to 8 fails
    // here unless the picture is square. 1000 cannot be mistaken for a real difference, which ends
    // at 255.
    if (!picture || picture->ownSize != upright.size())
        return {1000, {}};
    // The sides must be even: QSize's division rounds, so 5 would give 3 and the last block would
    // reach past the edge.
    QImage halved(upright.size() / 2, QImage::Format_ARGB32);
    for (int y = 0; y < halved.height(); ++y)
        for (int x = 0; x < halved.width(); ++x) {
            int sum[4] = {};
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                const QRgb p = upright.pixel(2 * x + d.x(), 2 * y + d.y());
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
                sum[3] += qAlpha(p);
            }
            // Adding 2 before dividing by 4 rounds to the nearest: a sum of 10 gives 3, a sum of 9
            // gives 2.
            halved.setPixel(
                x, y,
                qRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4));
        }
    const QImage shown = picture::decodePicture(*picture, halved.size());
    if (shown.size() != halved.size())
        return {1000, {}};
    return worstPixel(shown, halved);
}

std::uint32_t noise(int x, int y, int salt) {
    // Unsigned arithmetic wraps by definition, so large or negative places hash alike on every
    // platform. The shifts below carry high bits down, for callers that use only the low ones.
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^
                      std::uint32_t(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// first and step pick out the pixels of one interlacing pass; 0 and 1 take the whole row. When
// first is not below width, only the filter byte comes back.
QByteArray pngRow(int y, int first, int step, int width, int samples, int depth,
                  const std::function<int(int x, int y, int sample)>& sample) {
    QByteArray row(1, '\0');
    int bits = 0;
    for (int x = first; x < width; x += step)
        for (int s = 0; s < samples; ++s) {
            const int v = sample(x, y, s);
            if (depth == 16) {
                row.append(char(v >> 8)).append(char(v));
            } else if (depth == 8) {
                row.append(char(v));
            } else {
                if (bits % 8 == 0)
                    row.append('\0');
                // Samples fill a byte from its high end: at depth 2, 3 and then 1 are shifted by 6
                // and 4 and give 0xD0. Each v must fit in depth bits, or it spills into its
                // neighbour. Depths 1, 2 and 4 divide 8, so no sample straddles two bytes, and
                // unused low bits stay zero.
                row.back() = char(row.back() | v << (8 - depth - bits % 8));
                bits += depth;
            }
        }
    return row;
}

} // namespace testsupport
