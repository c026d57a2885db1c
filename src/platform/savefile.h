// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file that appears whole or not at all. It is written into a temporary file beside its
// place, and put there only when every byte has reached the disk: each write and the final
// flush are checked, and the data is synced before the rename. On any failure, or without a
// commit, the temporary file is removed and whatever stood at the place stays as it was.
// (QSaveFile in Qt 6.4 commits a file whose final flush failed on a full disk.)
// savefile_posix.cpp and savefile_windows.cpp hold each platform's calls.

#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

class SaveFile : public QIODevice {
public:
    explicit SaveFile(const QString& path);
    ~SaveFile() override;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    const QString& path() const { return m_path; }

    // Write-only: creates the temporary file. False, with errorString() set, when it cannot.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    void close() override { cancelWriting(); }

    // Why the file now at the place must not be replaced, if it must not; asked again at the
    // moment of the rename, so that a file put there in the meantime is judged too.
    using Refusal = std::function<std::optional<QString>(const QString& path)>;

    // Puts the file in its place; the reason when it cannot, and then nothing is changed.
    std::optional<QString> commit(const Refusal& refusal = {});
    // Gives up: the temporary file is removed.
    void cancelWriting();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    // A refused open: false, with the reason, which commit gives too where nothing is open.
    bool refuse(const QString& reason);
    std::optional<QString> fail(const QString& reason);
    // What commit says of a file that is not open.
    QString notOpen() const;

    QString m_path;
    QString m_temporary;
    // The temporary file's descriptor, or its handle on Windows; -1 for none on both.
    qintptr m_file = -1;
    // The platform's error number of the first write that failed.
    int m_writeError = 0;
    // Whether something stood at the place when writing began.
    bool m_replaces = false;
    // Why the file is not open, once an open or a commit has failed: QIODevice's own error
    // text is never empty.
    QString m_failure;
};

// The Russian words for the usual reasons a file cannot be read or written, from the
// platform's error number (errno, or Windows' GetLastError()).
QString systemErrorText(int error);

} // namespace platform
