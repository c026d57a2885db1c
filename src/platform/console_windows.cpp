// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console.h"
#include "platform/files.h"

#include <QCoreApplication>

#include <windows.h>

namespace platform {

namespace {

// The console of the command line that started the program, for a program of the windows
// subsystem (mctest.exe), which Windows starts without one: its words reach the teacher who
// typed the command. Asked once.
HANDLE parentConsole() {
    static const HANDLE console = [] {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

} // namespace

void writeText(std::FILE* stream, const QString& text) {
    HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        handle = parentConsole();
    DWORD mode = 0;
    std::fflush(stream);
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        const std::wstring wide = text.toStdWString();
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    // A file or a pipe: UTF-8, which every editor of today reads.
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

QStringList programArguments(int, char*[]) {
    // Qt reads Windows' wide command line and leaves out what it took for itself.
    return QCoreApplication::arguments().mid(1);
}

QString recodeToUtf8Command(const QString& path, const QString&, const char*, int windowsCodePage) {
    return powershellRecodeCommand(shownPath(path), windowsCodePage);
}

} // namespace platform
