// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStringEncoder>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

// Compares colours, encodes test texts, runs outside tools and writes files and pictures into a
// temporary folder. Tool, file and encoding failures are thrown as std::runtime_error, so a test
// does not go on with a broken input. TestFolder changes the working directory of the whole
// process, so folders alive together must be destroyed in reverse order for the first directory to
// come back.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

std::string describe(QColor color) { return color.name().toStdString(); }

QByteArray testFileBytes(const QString& text, Encoding encoding) {
    QString crlf = text;
    // The text must come with bare LF: a CR LF already in it would turn into CR CR LF.
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (encoding == Encoding::Utf8)
        return crlf.toUtf8();
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder.encode(crlf);
    // The encoder notes a character the code page lacks instead of throwing, so it has to be asked
    // after encoding.
    if (encoder.hasError())
        throw std::runtime_error("text not encodable in Windows-1251");
    return bytes;
}

void runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that could not be started fails here too, as does one still running after 30
    // seconds. The exit code means something only after a normal exit, so it is looked at last.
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

// Leaves the folder before m_dir, destroyed after this body, removes it.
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
    // Halves are rounded down: a 5 x 3 picture gets a yellow part of 2 x 1.
    painter.fillRect(0, 0, width / 2, height / 2, pictureYellow);
    painter.end();
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path))
        throw std::runtime_error("cannot write a test picture");
    return path;
}

} // namespace testsupport
