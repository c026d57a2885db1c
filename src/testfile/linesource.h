// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test file read line by line, as the grammar needs it: every read goes into the one
// shared line buffer, a read at the end of the file is a failure, and lines are counted for
// reports. It decodes UTF-8 (with or without a byte order mark) or else Windows-1251, and
// takes CR LF, a lone LF and a lone CR as line ends. It does not interpret the lines.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testfile {

class LineSource {
public:
    // Reads go into curLine, which the caller owns and which must outlive this source.
    explicit LineSource(QString& curLine);

    // Opens path for reading; a Failure names the path when it is missing or unreadable.
    void open(const QString& path);
    void close();
    // Back to the first line, as just opened.
    void rewind();
    bool isOpen() const { return m_file.isOpen(); }

    // Reads the next line into curLine; reading at the end of the file is a Failure, with
    // whatAtEnd for its text, at the file's last line.
    void readLine(const QString& whatAtEnd);
    // True once every character of the file has been read.
    bool atEnd();
    // True when nothing but spaces, tabs and line ends is left to read.
    bool onlyBlankRemains();

    // The line most recently read, counting from 1; 0 before the first read.
    int lineNumber() const { return m_lineNumber; }
    const QString& path() const { return m_path; }
    const QString& curLine() const { return m_curLine; }
    bool isUtf8() const { return m_utf8; }

    // A Failure at the line most recently read.
    [[noreturn]] void fail(const QString& what) const;

private:
    bool fill();
    qsizetype findLineEnd(qsizetype from) const;
    bool wholeFileIsUtf8();

    QString& m_curLine;
    QString m_path;
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    int m_lineNumber = 0;
    bool m_utf8 = false;
};

// The first character of line as a text of length 0 or 1; an empty line has none.
inline QStringView firstChar(const QString& line) { return QStringView(line).left(1); }

} // namespace testfile
