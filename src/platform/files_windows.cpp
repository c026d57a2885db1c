// SPDX-License-Identifier: GPL-3.0-or-later
// File access through Windows' wide-character calls, so that a name in any script is reached.
// Windows itself finds a name regardless of letter case and of trailing spaces and dots.
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace platform {

namespace {

std::wstring wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

DWORD attributes(const QString& path) { return ::GetFileAttributesW(wide(path).c_str()); }

// Through a link to what it names; a link that leads nowhere cannot be opened.
bool reachable(const QString& path) {
    const HANDLE handle =
        ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(handle);
    return true;
}

// A name Windows takes for a device (CON, AUX, COM1, …), in any letter case and, before
// Windows 11, with any extension: such a device can refuse even to open, as a console does
// in a program without one.
bool namesDevice(const QString& path) {
    static const QRegularExpression device(
        QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9]|conin\\$|conout\\$)(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return device.match(name).hasMatch();
}

} // namespace

QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

QString currentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    DWORD length = ::GetCurrentDirectoryW(DWORD(folder.size()), folder.data());
    if (length >= folder.size()) {
        folder.resize(length);
        length = ::GetCurrentDirectoryW(DWORD(folder.size()), folder.data());
    }
    if (length == 0)
        return QStringLiteral(".");
    folder.resize(length);
    return QDir::fromNativeSeparators(QString::fromStdWString(folder));
}

bool enterFolder(const QString& folder) { return ::SetCurrentDirectoryW(wide(folder).c_str()); }

bool exists(const QString& path, Links links) {
    return links == Links::Own ? attributes(path) != INVALID_FILE_ATTRIBUTES : reachable(path);
}

bool isFolder(const QString& path) {
    const DWORD found = attributes(path);
    return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}

QString absolutePath(const QString& path) {
    // Windows' own reading: a drive, a drive's own working folder ("D:notes"), a share.
    const std::wstring name = wide(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    }
    if (length == 0)
        return QDir::cleanPath(currentFolder() + QLatin1Char('/') + path);
    full.resize(length);
    return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdWString(full)));
}

QString lookUpPath(const QString& dir, const QStringList& components) {
    const auto join = [&dir](const QStringList& parts) {
        QString path = dir;
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        for (const QString& part : parts) {
            if (part.isEmpty())
                continue;
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            path += part;
        }
        return path;
    };
    const QString asWritten = join(components);
    if (exists(asWritten))
        return asWritten;
    // Windows drops the trailing spaces and dots of a name's last part itself, but of a
    // folder's only the last dot: the program finds «\Рисунки  \кот.jpg» on every platform.
    QStringList trimmed;
    for (const QString& component : components)
        trimmed.append(windowsComponent(component));
    const QString found = join(trimmed);
    return exists(found) ? found : asWritten;
}

OpenError openRegularFile(const QString& path, QFile& file) {
    const DWORD found = attributes(path);
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY))
        return OpenError::Directory;
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (namesDevice(path))
            return OpenError::NotRegular;
        switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:
            return OpenError::Missing;
        case ERROR_ACCESS_DENIED:
            return OpenError::NoPermission;
        default:
            return OpenError::Other;
        }
    }
    // A device (CON, NUL, COM1 under any name) is no file to read a test from.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return OpenError::NotRegular;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return OpenError::Other;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return OpenError::Other;
    }
    return OpenError::None;
}

} // namespace platform
