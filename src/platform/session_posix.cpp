// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/session.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

const char* program = "";
QtMessageHandler previousHandler = nullptr;
QMutex heldMutex;
QList<HeldMessage> held;
// Whether TMPDIR, and with it Qt's fallback runtime folder, is moved where nothing can be made.
std::atomic<bool> runtimeKept = false;
std::optional<QByteArray> savedTmpdir;
std::optional<QByteArray> savedRuntimeDir;

std::optional<QByteArray> environmentValue(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restoreEnvironment(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// Where libdbus and GLib look for the session bus before they start one of their own.
bool hasSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    return !runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &bus) == 0 &&
           S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid();
}

// The runtime folder as Qt takes it without creating or changing anything.
bool usableRuntimeDir(const QByteArray& path) {
    struct stat folder {};
    return !path.isEmpty() && ::lstat(path.constData(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
           folder.st_uid == ::geteuid() && (folder.st_mode & 0777) == 0700;
}

QString noDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral(
            "нет экрана: окно показать негде (DISPLAY и WAYLAND_DISPLAY не заданы)");
    QStringList named;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            named.append(
                QStringLiteral("%1=%2").arg(QLatin1String(name), qEnvironmentVariable(name)));
    }
    return QStringLiteral("нет экрана: не удалось подключиться к нему (%1)")
        .arg(named.join(QStringLiteral(", ")));
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt lists its platform plugins and aborts when none of them could start: no display.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const QString line =
            QStringLiteral("%1: %2\n").arg(QString::fromLocal8Bit(program), noDisplay());
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (type == QtFatalMsg) {
        previousHandler(type, context, text);
        return;
    }
    // Qt's own notice that the fallback runtime folder could not be made: that was the aim.
    if (runtimeKept && text.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    const QMutexLocker lock(&heldMutex);
    held.append({type, QByteArray(context.category), text});
}

} // namespace

void prepareSession(const char* name) {
    program = name;
    // "disabled:" is no address libdbus or GLib can connect to, so neither starts a bus.
    if (!hasSessionBus())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Qt looks for a runtime folder as its platform starts, and makes one when there is none:
    // the folder XDG_RUNTIME_DIR names, else runtime-USER in TMPDIR. Under /dev/null neither
    // can be made, by anyone.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    runtimeKept = !usableRuntimeDir(runtime);
    if (runtimeKept) {
        savedTmpdir = environmentValue("TMPDIR");
        savedRuntimeDir = environmentValue("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", "/dev/null");
        struct stat named {};
        if (!runtime.isEmpty() && ::lstat(runtime.constData(), &named) != 0)
            qunsetenv("XDG_RUNTIME_DIR");
    }
    previousHandler = qInstallMessageHandler(holdMessage);
}

const char* hiddenWindowsPlatform() { return "offscreen"; }

void sessionStarted() {
    if (runtimeKept) {
        restoreEnvironment("TMPDIR", savedTmpdir);
        restoreEnvironment("XDG_RUNTIME_DIR", savedRuntimeDir);
        runtimeKept = false;
    }
    qInstallMessageHandler(previousHandler);
    const QMutexLocker lock(&heldMutex);
    for (const HeldMessage& message : std::as_const(held))
        previousHandler(message.type,
                        QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                        message.text);
    held.clear();
}

} // namespace platform
