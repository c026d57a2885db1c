// SPDX-License-Identifier: GPL-3.0-or-later
// mctest-check [FOLDER]: the test in FOLDER (the working directory by default) as the
// program would read and show it. Status 0 with a summary, 1 with the program's report on a
// faulty file, 2 for a wrong command line.
#include "check/checker.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <string_view>

namespace {

QtMessageHandler defaultHandler = nullptr;

void print(std::FILE* stream, const QStringList& lines) {
    for (const QString& line : lines) {
        std::fputs(line.toLocal8Bit().constData(), stream);
        std::fputc('\n', stream);
    }
    std::fflush(stream);
}

const QString usage = QStringLiteral(
    "Использование: mctest-check [ПАПКА]\n"
    "Проверяет test.txt в ПАПКЕ (по умолчанию в текущей) так, как его прочтёт программа\n"
    "тестирования: при ошибке печатает её сообщение и завершается с кодом 1, иначе печатает\n"
    "сводку и предупреждения и завершается с кодом 0.");

// Qt's own notices (no runtime folder, a picture's odd header) are no news to a teacher and
// would hide the summary; only its critical messages are let through.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && defaultHandler)
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::fputs("mctest-check " MCTEST_VERSION "\n", stdout);
        return 0;
    }
    // The questions are laid out in a window that is never shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mctest-check"));

    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() == 1 &&
        (args[0] == QLatin1String("-h") || args[0] == QLatin1String("--help"))) {
        print(stdout, {usage});
        return 0;
    }
    if (args.size() > 1) {
        print(stderr, {usage});
        return 2;
    }
    const QString folder = args.isEmpty() ? QStringLiteral(".") : args[0];
    if (!QFileInfo(folder).isDir()) {
        print(stderr, {QStringLiteral("mctest-check: нет такой папки: %1").arg(folder), usage});
        return 2;
    }

    const check::Report report = check::checkFolder(folder);
    print(stdout, report.out);
    print(stderr, report.err);
    return report.status;
}
