// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-or-nothing file through Windows' calls: a new file beside the place,
// FlushFileBuffers, then MoveFileExW, which replaces only where a file stood when writing
// began, and writes the move through to the disk.
#include "platform/files.h"
#include "platform/savefile.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <utility>
#include <windows.h>

namespace platform {

namespace {

// Qt paths carry forward slashes; the wide calls get backslashes and UTF-16.
std::wstring wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

HANDLE handleOf(qintptr file) { return reinterpret_cast<HANDLE>(file); }

} // namespace

QString systemErrorText(int error) {
    switch (DWORD(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("на диске нет места");
    case ERROR_FILE_TOO_LARGE:
        return QStringLiteral("файл слишком велик");
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return QStringLiteral("нет прав доступа");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("диск только для чтения");
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return QStringLiteral("нет такой папки");
    case ERROR_DIRECTORY:
        return QStringLiteral("часть пути не папка");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return QStringLiteral("там уже есть файл");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("файл открыт другой программой");
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return QStringLiteral("ошибка ввода-вывода");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("слишком длинное имя");
    default:
        return QStringLiteral("ошибка Windows %1").arg(error);
    }
}

bool SaveFile::open(OpenMode mode) {
    if (m_file >= 0 || !(mode & WriteOnly) || (mode & ReadOnly))
        return refuse(QStringLiteral("файл открывается только для записи, один раз"));
    const QString whole = absolutePath(m_path);
    const qsizetype slash = whole.lastIndexOf(QLatin1Char('/'));
    // The same folder keeps the final move within one volume: for C:/docs/a.pdf the temporary name
    // is C:/docs/.a.pdf plus a dot and eight hex digits.
    const QString beside = whole.left(slash + 1) + QLatin1Char('.') + whole.mid(slash + 1);
    // This starting value lets the loop in. Only a name collision tries again; any other error
    // ends the loop at once and is the one reported.
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        const QString name =
            beside + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                               QLatin1Char('0'));
        // CREATE_NEW never takes over an existing file, and share mode 0 keeps others from opening
        // this one while it is written.
        const HANDLE handle = ::CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_file = reinterpret_cast<qintptr>(handle);
            m_temporary = name;
            break;
        }
        error = ::GetLastError();
    }
    if (m_file < 0)
        return refuse(systemErrorText(int(error)));
    // A failed query counts as nothing standing there, so commit then moves without the right to
    // replace.
    m_replaces = ::GetFileAttributesW(wide(m_path).c_str()) != INVALID_FILE_ATTRIBUTES;
    m_writeError = 0;
    m_failure.clear();
    // Unbuffered, so that write() reaches writeData directly and returns its failure to the
    // caller.
    return QIODevice::open(mode | Unbuffered);
}

qint64 SaveFile::writeData(const char* data, qint64 size) {
    // After one failed write all later ones fail too, so no data can follow a gap.
    if (m_file < 0 || m_writeError)
        return -1;
    qint64 written = 0;
    while (written < size) {
        // WriteFile counts in 32 bits, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = DWORD(std::min<qint64>(size - written, 1 << 30));
        DWORD n = 0;
        if (!::WriteFile(handleOf(m_file), data + written, chunk, &n, nullptr) || n == 0) {
            // Zero in m_writeError means no failure, so a write that stores nothing and gives no
            // error number is recorded as a full disk.
            m_writeError = n == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                       : int(::GetLastError());
            setErrorString(systemErrorText(m_writeError));
            return -1;
        }
        written += n;
    }
    return written;
}

std::optional<QString> SaveFile::commit(const Refusal& refusal) {
    if (!isOpen())
        return notOpen();
    if (m_writeError)
        return fail(systemErrorText(m_writeError));
    if (!::FlushFileBuffers(handleOf(m_file)))
        return fail(systemErrorText(int(::GetLastError())));
    // m_file is emptied before the close, so that cancelWriting, reached through fail, does not
    // close the handle twice. The close itself must precede the move, which the unshared handle
    // would block.
    const HANDLE handle = handleOf(std::exchange(m_file, -1));
    if (!::CloseHandle(handle))
        return fail(systemErrorText(int(::GetLastError())));
    if (refusal)
        if (const auto reason = refusal(m_path))
            return fail(*reason);
    // Where nothing stood, nothing put there in the meantime is replaced.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (m_replaces ? MOVEFILE_REPLACE_EXISTING : 0);
    // Without the replace flag the move fails if a file has appeared at the place, and fail then
    // removes the temporary one.
    if (!::MoveFileExW(wide(m_temporary).c_str(), wide(m_path).c_str(), flags))
        return fail(systemErrorText(int(::GetLastError())));
    // With the name forgotten, the destructor's cancelWriting has nothing to delete.
    m_temporary.clear();
    QIODevice::close();
    return std::nullopt;
}

// Safe to repeat, as each step checks its own state. The handle goes first, because an open
// unshared file cannot be deleted.
void SaveFile::cancelWriting() {
    if (m_file >= 0)
        ::CloseHandle(handleOf(m_file));
    m_file = -1;
    if (!m_temporary.isEmpty())
        ::DeleteFileW(wide(m_temporary).c_str());
    m_temporary.clear();
    // The base class is named because SaveFile's own close() leads back here. fail needs the
    // device closed by now: refuse keeps the reason for later commits only then.
    if (isOpen())
        QIODevice::close();
}

} // namespace platform
