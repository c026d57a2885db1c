// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfile/linesource.h"

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/windows1251.h"

#include <QStringDecoder>

#include <algorithm>

namespace testfile {

namespace {

constexpr qsizetype chunkSize = 64 * 1024;
constexpr char utf8Bom[] = "\xEF\xBB\xBF";

QString openErrorText(platform::OpenError error) {
    using platform::OpenError;
    switch (error) {
    case OpenError::Missing:
        return QStringLiteral("не найден файл теста");
    case OpenError::Directory:
        return QStringLiteral("на месте файла теста папка, а не файл");
    case OpenError::NotRegular:
        return QStringLiteral("на месте файла теста не обычный файл");
    case OpenError::NoPermission:
        return QStringLiteral("нет прав на чтение файла теста");
    case OpenError::None:
    case OpenError::Other:
        break;
    }
    return QStringLiteral("не удаётся открыть файл теста");
}

} // namespace

LineSource::LineSource(QString& curLine) : m_curLine(curLine) {}

void LineSource::open(const QString& path) {
    close();
    m_path = path;
    if (const auto error = platform::openRegularFile(path, m_file);
        error != platform::OpenError::None) {
        platform::Failure failure(openErrorText(error), path);
        // Started from a menu or a shortcut, the program looks in the home folder.
        if (error == platform::OpenError::Missing)
            failure.setNote(0, QStringLiteral("Программа ищет test.txt в той папке, в которой её "
                                              "запустили: запустите её в папке теста."));
        throw failure;
    }
    m_utf8 = wholeFileIsUtf8();
    rewind();
}

void LineSource::rewind() {
    m_file.seek(0);
    m_buffer.clear();
    m_pos = 0;
    m_lineNumber = 0;
    fill();
    if (m_buffer.startsWith(utf8Bom)) {
        m_utf8 = true;
        m_pos = 3;
    }
}

void LineSource::close() {
    m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_lineNumber = 0;
}

bool LineSource::wholeFileIsUtf8() {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray chunk;
    while (!(chunk = m_file.read(chunkSize)).isEmpty()) {
        const QString decoded = decoder.decode(chunk); // decoding is lazy until converted
        if (decoder.hasError())
            return false;
    }
    // A sequence cut off by the end of the file waits for more bytes; a line end breaks it.
    const QString rest = decoder.decode(QByteArrayView("\n"));
    return !decoder.hasError() && !m_file.error();
}

// Appends the next chunk of the file to the buffer; false at the end of the file.
bool LineSource::fill() {
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const QByteArray chunk = m_file.read(chunkSize);
    if (chunk.isEmpty())
        return false;
    m_buffer.append(chunk);
    return true;
}

qsizetype LineSource::findLineEnd(qsizetype from) const {
    const char* data = m_buffer.constData();
    for (qsizetype i = from; i < m_buffer.size(); ++i)
        if (data[i] == '\n' || data[i] == '\r')
            return i;
    return -1;
}

bool LineSource::atEnd() { return m_pos >= m_buffer.size() && !fill(); }

void LineSource::readLine(const QString& whatAtEnd) {
    // At the last line, which an editor can show; there is none past it.
    if (!isOpen() || atEnd())
        fail(whatAtEnd);
    // scanned: bytes after m_pos already known to hold no line end, so that a long line read
    // across many chunks is scanned once.
    qsizetype scanned = 0;
    qsizetype end = -1;
    for (;;) {
        const qsizetype at = findLineEnd(m_pos + scanned);
        // A CR at the end of the buffer may be the first half of a CR LF: look further.
        if (at >= 0 && (m_buffer[at] == '\n' || at + 1 < m_buffer.size())) {
            end = at;
            break;
        }
        const qsizetype offset = at >= 0 ? at - m_pos : -1;
        scanned = m_buffer.size() - m_pos;
        const bool more = fill(); // moves m_pos to the buffer's start
        if (offset >= 0 || !more) {
            end = offset >= 0 ? m_pos + offset : m_buffer.size();
            break;
        }
    }

    const QByteArrayView bytes(m_buffer.constData() + m_pos, end - m_pos);
    m_curLine = m_utf8 ? QString::fromUtf8(bytes) : platform::fromWindows1251(bytes);
    m_pos = end;
    if (m_pos < m_buffer.size()) {
        const bool crlf =
            m_buffer[m_pos] == '\r' && m_pos + 1 < m_buffer.size() && m_buffer[m_pos + 1] == '\n';
        m_pos += crlf ? 2 : 1;
    }
    m_lineNumber += 1;
}

bool LineSource::onlyBlankRemains() {
    if (!isOpen())
        return true;
    const auto blank = [](QByteArrayView bytes) {
        return std::all_of(bytes.begin(), bytes.end(),
                           [](char c) { return QByteArrayView(" \t\r\n").contains(c); });
    };
    const qint64 filePos = m_file.pos();
    bool result = blank(QByteArrayView(m_buffer).sliced(m_pos));
    QByteArray chunk;
    while (result && !(chunk = m_file.read(chunkSize)).isEmpty())
        result = blank(chunk);
    m_file.seek(filePos);
    return result;
}

void LineSource::fail(const QString& what) const {
    throw platform::Failure(what, m_path, m_lineNumber);
}

} // namespace testfile
