// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/savefile.h"

#include "platform/files.h"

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
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The folder a file's path names, and the file's own name in it.
std::pair<QString, QString> folderAndName(const QString& path) {
    const QString whole = absolutePath(path);
    // For "/a.txt" the slash is at 0; keeping at least one character makes the folder "/" instead
    // of an empty string.
    const qsizetype slash = whole.lastIndexOf(QLatin1Char('/'));
    return {whole.left(std::max<qsizetype>(slash, 1)), whole.mid(slash + 1)};
}

void syncFolder(const QString& folder) {
    // Best effort: a folder that can't be opened is left unsynced, with no error.
    const int fd = ::open(toDisk(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString errnoText(int error) {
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
    // Comes from commit() when a file has appeared at a path that was free at open().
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

SaveFile::SaveFile(const QString& path) : m_path(path) {}

// Without a successful commit() the temporary file is removed and the target stays as it was.
SaveFile::~SaveFile() { cancelWriting(); }

bool SaveFile::open(OpenMode mode) {
    if (m_fd >= 0 || !(mode & WriteOnly) || (mode & ReadOnly)) {
        setErrorString(QStringLiteral("файл открывается только для записи, один раз"));
        return false;
    }
    const auto [folder, fileName] = folderAndName(m_path);
    // The temporary file lies beside the target because a rename can't cross file systems.
    // "/d/a.txt" gives "/d/.a.txt.XXXXXX", whose X's mkostemp replaces in name itself.
    QByteArray name = toDisk(folder + QLatin1Char('/') + QLatin1Char('.') + fileName);
    name += ".XXXXXX";
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        setErrorString(errnoText(errno));
        return false;
    }
    m_temporary = name;
    // A new file gets the mode any new file would; a replaced one keeps its own.
    struct stat old {};
    const QByteArray path = toDisk(m_path);
    // lstat, so a link counts as something that stands there, even a dangling one, and the rename
    // replaces the link, not its target. The answer also picks the kind of rename in commit().
    m_replaces = ::lstat(path.constData(), &old) == 0;
    ::fchmod(m_fd, m_replaces && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : newFileMode());
    m_writeError = 0;
    // Unbuffered, so each write reaches writeData() at once and no data is left waiting at
    // commit().
    return QIODevice::open(mode | Unbuffered);
}

qint64 SaveFile::writeData(const char* data, qint64 size) {
    if (m_fd < 0 || m_writeError)
        return -1;
    // write() may take only part: of 10 bytes it may store 6, and the next round sends 4 from data
    // + 6. The first error sticks, and later writes fail without touching the file.
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, static_cast<size_t>(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            m_writeError = n < 0 ? errno : ENOSPC;
            setErrorString(errnoText(m_writeError));
            return -1;
        }
        written += n;
    }
    return written;
}

std::optional<QString> SaveFile::fail(const QString& reason) {
    // The cleanup comes first, so that reason is what errorString() holds afterwards.
    cancelWriting();
    setErrorString(reason);
    return reason;
}

std::optional<QString> SaveFile::commit(const Refusal& refusal) {
    if (!isOpen())
        return errorString().isEmpty() ? QStringLiteral("файл не открыт") : errorString();
    // Catches a failed write even if the caller ignored its result. Nothing returned means
    // success; otherwise the text says why.
    if (m_writeError)
        return fail(errnoText(m_writeError));
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (::fsync(m_fd) != 0)
        return fail(errnoText(errno));
    // m_fd is cleared before closing, so that cancelWriting(), reached through fail(), doesn't
    // close the descriptor twice.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errnoText(errno));
    // The last chance to call it off: the data is complete, but the target is still untouched.
    if (refusal)
        if (const auto reason = refusal(m_path))
            return fail(*reason);
    const QByteArray path = toDisk(m_path);
    // Where nothing stood, nothing put there in the meantime is replaced.
    const int renamed = m_replaces ? ::rename(m_temporary.constData(), path.constData())
                                   : ::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD,
                                                 path.constData(), RENAME_NOREPLACE);
    if (renamed != 0)
        return fail(errnoText(errno));
    // The temporary name is gone now; forgetting it keeps the destructor from unlinking that path.
    m_temporary.clear();
    QIODevice::close();
    // The new name reaches the disk with its folder; the file is in place either way.
    syncFolder(folderAndName(m_path).first);
    return std::nullopt;
}

// Resets each member it releases, so calling it again, or after a commit, does nothing.
void SaveFile::cancelWriting() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    if (isOpen())
        QIODevice::close();
}

} // namespace platform
