// SPDX-License-Identifier: GPL-3.0-or-later
// File access through the POSIX calls, by a name's own bytes; names are looked up as Windows
// finds them, by listing a folder where the exact name is not there.
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

QString joined(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// A folder's names by their case-folded form, the first in sorted order for each, and those
// not in UTF-8 by their case-folded reading in each code page, DOS's first; kept while the
// folder is unchanged: a test with many missing pictures in a folder of thousands of files
// would otherwise list it at every question.
struct Listing {
    timespec changed{};
    QHash<QString, QString> names;
    QHash<QString, QString> codePageNames;
};

const Listing& listingOf(const QString& dir) {
    static QHash<QString, Listing> listings;
    struct stat info {};
    const bool found = ::stat(toDisk(dir).constData(), &info) == 0;
    Listing& listing = listings[dir];
    if (found && listing.changed.tv_sec == info.st_mtim.tv_sec &&
        listing.changed.tv_nsec == info.st_mtim.tv_nsec && !listing.names.isEmpty())
        return listing;
    listing.changed = found ? info.st_mtim : timespec{};
    listing.names.clear();
    listing.codePageNames.clear();
    QStringList entries;
    if (const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(toDisk(dir).constData()),
                                                         ::closedir);
        folder) {
        while (const dirent* entry = ::readdir(folder.get())) {
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..")
                entries.append(fromDisk(QByteArray(name.data(), qsizetype(name.size()))));
        }
    }
    std::sort(entries.begin(), entries.end());
    for (const QString& entry : entries) {
        const QString folded = entry.toCaseFolded();
        if (!listing.names.contains(folded))
            listing.names.insert(folded, entry);
    }
    for (const CodePage codePage : {CodePage::Cp866, CodePage::Windows1251}) {
        for (const QString& entry : entries) {
            if (!keepsBytes(entry))
                continue;
            const QString folded = fromCodePage(codePage, entry).toCaseFolded();
            if (!listing.codePageNames.contains(folded))
                listing.codePageNames.insert(folded, entry);
        }
    }
    return listing;
}

enum class CodePages { Passed, Read };

QString matchComponent(const QString& dir, const QString& name, CodePages codePages) {
    const QString exact = joined(dir, name);
    if (exists(exact))
        return exact;
    const Listing& listing = listingOf(dir);
    const QString folded = name.toCaseFolded();
    auto entry = listing.names.constFind(folded);
    if (entry != listing.names.cend())
        return joined(dir, *entry);
    if (codePages == CodePages::Passed)
        return exact;
    entry = listing.codePageNames.constFind(folded);
    return entry == listing.codePageNames.cend() ? exact : joined(dir, *entry);
}

QString matchPath(const QString& dir, const QStringList& components, CodePages codePages) {
    QString path = dir;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const QString& component : components) {
        if (component.isEmpty())
            continue;
        if (component == QLatin1String(".") || component == QLatin1String(".."))
            path = joined(path, component);
        else
            path = matchComponent(path, component, codePages);
    }
    return path;
}

} // namespace

QString shownPath(const QString& path) { return path; }

QString currentFolder() {
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).native();
    return error ? QStringLiteral(".")
                 : fromDisk(QByteArray(folder.data(), qsizetype(folder.size())));
}

bool enterFolder(const QString& folder) { return ::chdir(toDisk(folder).constData()) == 0; }

bool exists(const QString& path, Links links) {
    struct stat info {};
    const QByteArray name = toDisk(path);
    return (links == Links::Own ? ::lstat(name.constData(), &info)
                                : ::stat(name.constData(), &info)) == 0;
}

bool isFolder(const QString& path) {
    struct stat info {};
    return ::stat(toDisk(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString absolutePath(const QString& path) {
    return QDir::cleanPath(
        path.startsWith(QLatin1Char('/')) ? path : currentFolder() + QLatin1Char('/') + path);
}

QString lookUpPath(const QString& dir, const QStringList& components) {
    const QString asWritten = matchPath(dir, components, CodePages::Passed);
    if (exists(asWritten))
        return asWritten;
    QStringList windows;
    windows.reserve(components.size());
    for (const QString& component : components)
        windows.append(windowsComponent(component));
    const bool trimmed = windows != components;
    // The code pages last, so that a name in UTF-8 found by any rule wins.
    const std::pair<const QStringList*, CodePages> tries[] = {
        {&windows, CodePages::Passed}, {&components, CodePages::Read}, {&windows, CodePages::Read}};
    for (const auto& [written, codePages] : tries) {
        if (written == &windows && !trimmed)
            continue;
        const QString found = matchPath(dir, *written, codePages);
        if (exists(found))
            return found;
    }
    return asWritten;
}

OpenError openRegularFile(const QString& path, QFile& file) {
    // O_NONBLOCK so that opening a FIFO returns at once; it is cleared again for regular files.
    const int fd = ::open(toDisk(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
