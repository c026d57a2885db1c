// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-or-nothing file through the POSIX calls: mkostemp beside the place, fsync, and
// rename, or renameat2 with RENAME_NOREPLACE where nothing stood.
#include "platform/files.h"
#include "platform/savefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Mode bits a new file gets, as open() with 0666 would give it under the process's umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The folder a file's path names, and the file's own name in it.
std::pair<QString, QString> folderAndName(const QString& path) {
    const QString whole = absolutePath(path);
    const qsizetype slash = whole.lastIndexOf(QLatin1Char('/'));
    return {whole.left(std::max<qsizetype>(slash, 1)), whole.mid(slash + 1)};
}

void syncFolder(const QString& folder) {
    const int fd = ::open(toDisk(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString systemErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("превышена квота на диске");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EROFS:
        return QStringLiteral("диск только для чтения");
    case ENOENT:
        return QStringLiteral("нет такой папки");
    case ENOTDIR:
        return QStringLiteral("часть пути не папка");
    case EISDIR:
        return QStringLiteral("это папка");
    case EEXIST:
        return QStringLiteral("там уже есть файл");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool SaveFile::open(OpenMode mode) {
    if (m_file >= 0 || !(mode & WriteOnly) || (mode & ReadOnly))
        return refuse(QStringLiteral("файл открывается только для записи, один раз"));
    const auto [folder, fileName] = folderAndName(m_path);
    QByteArray name = toDisk(folder + QLatin1Char('/') + QLatin1Char('.') + fileName);
    name += ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return refuse(systemErrorText(errno));
    m_file = fd;
    m_temporary = fromDisk(name);
    // A new file gets the mode any new file would; a replaced one keeps its own.
    struct stat old {};
    const QByteArray path = toDisk(m_path);
    m_replaces = ::lstat(path.constData(), &old) == 0;
    ::fchmod(fd, m_replaces && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : newFileMode());
    m_writeError = 0;
    m_failure.clear();
    return QIODevice::open(mode | Unbuffered);
}

qint64 SaveFile::writeData(const char* data, qint64 size) {
    if (m_file < 0 || m_writeError)
        return -1;
    const int fd = int(m_file);
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_writeError = n < 0 ? errno : ENOSPC;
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
    if (::fsync(int(m_file)) != 0)
        return fail(systemErrorText(errno));
    const int fd = int(std::exchange(m_file, -1));
    if (::close(fd) != 0)
        return fail(systemErrorText(errno));
    if (refusal)
        if (const auto reason = refusal(m_path))
            return fail(*reason);
    const QByteArray path = toDisk(m_path);
    // Where nothing stood, nothing put there in the meantime is replaced.
    const QByteArray temporary = toDisk(m_temporary);
    const int renamed = m_replaces ? ::rename(temporary.constData(), path.constData())
                                   : ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD,
                                                 path.constData(), RENAME_NOREPLACE);
    if (renamed != 0)
        return fail(systemErrorText(errno));
    m_temporary.clear();
    QIODevice::close();
    // The new name reaches the disk with its folder; the file is in place either way.
    syncFolder(folderAndName(m_path).first);
    return std::nullopt;
}

void SaveFile::cancelWriting() {
    if (m_file >= 0)
        ::close(int(m_file));
    m_file = -1;
    if (!m_temporary.isEmpty())
        ::unlink(toDisk(m_temporary).constData());
    m_temporary.clear();
    if (isOpen())
        QIODevice::close();
}

} // namespace platform
