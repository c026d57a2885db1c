// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString joined(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// A folder's names by their case-folded form, the first in sorted order for each, kept while
// the folder is unchanged: a test with many missing pictures in a folder of thousands of files
// would otherwise list it at every question.
const QHash<QString, QString>& foldedNames(const QString& dir) {
    struct Listing {
        timespec changed{};
        QHash<QString, QString> names;
    };
    static QHash<QString, Listing> listings;
    struct stat info {};
    const bool found = ::stat(QFile::encodeName(dir).constData(), &info) == 0;
    Listing& listing = listings[dir];
    if (found && listing.changed.tv_sec == info.st_mtim.tv_sec &&
        listing.changed.tv_nsec == info.st_mtim.tv_nsec && !listing.names.isEmpty())
        return listing.names;
    listing.changed = found ? info.st_mtim : timespec{};
    listing.names.clear();
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString folded = entry.toCaseFolded();
        if (!listing.names.contains(folded))
            listing.names.insert(folded, entry);
    }
    return listing.names;
}

QString matchComponent(const QString& dir, const QString& name) {
    const QString exact = joined(dir, name);
    if (QFileInfo::exists(exact))
        return exact;
    const QHash<QString, QString>& names = foldedNames(dir);
    const auto entry = names.constFind(name.toCaseFolded());
    return entry == names.cend() ? exact : joined(dir, *entry);
}

QString matchPath(const QString& dir, const QStringList& components) {
    QString path = dir;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const QString& component : components) {
        if (component.isEmpty())
            continue;
        if (component == QLatin1String(".") || component == QLatin1String(".."))
            path = joined(path, component);
        else
            path = matchComponent(path, component);
    }
    return path;
}

} // namespace

QString windowsComponent(const QString& component) {
    if (component == QLatin1String(".") || component == QLatin1String(".."))
        return component;
    qsizetype end = component.size();
    while (end > 0 &&
           (component[end - 1] == QLatin1Char(' ') || component[end - 1] == QLatin1Char('.')))
        --end;
    return component.left(end);
}

QString lookUpPath(const QString& dir, const QStringList& components) {
    const QString asWritten = matchPath(dir, components);
    if (QFileInfo::exists(asWritten))
        return asWritten;
    QStringList windows;
    windows.reserve(components.size());
    for (const QString& component : components)
        windows.append(windowsComponent(component));
    if (windows == components)
        return asWritten;
    const QString found = matchPath(dir, windows);
    return QFileInfo::exists(found) ? found : asWritten;
}

OpenError openRegularFile(const QString& path, QFile& file) {
    // O_NONBLOCK so that opening a FIFO returns at once; it is cleared again for regular files.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return OpenError::Missing;
        case EACCES:
        case EPERM:
            return OpenError::NoPermission;
        default:
            return OpenError::Other;
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool isDir = S_ISDIR(st.st_mode);
        ::close(fd);
        return isDir ? OpenError::Directory : OpenError::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return OpenError::Other;
    }
    return OpenError::None;
}

} // namespace platform
