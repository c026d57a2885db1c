// SPDX-License-Identifier: GPL-3.0-or-later
// mctest-check [--preview FILE.pdf] [FOLDER]: the test in FOLDER (the working directory by
// default) as the program would read and show it, and with --preview its proof sheet.
// Status 0 with a summary, 1 with the fault of a file the program refuses (and no PDF), 2 for
// a wrong command line.
#include "check/checker.h"
#include "check/preview.h"
#include "check/visible.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/session.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

QtMessageHandler defaultHandler = nullptr;

// Lines from the test and from the command line, with their control characters made visible.
void print(std::FILE* stream, const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += check::visibleControls(line) + QLatin1Char('\n');
    platform::writeText(stream, text);
}

const QString synopsis = QStringLiteral("Использование: mctest-check [ПАПКА]\n"
                                        "       mctest-check --preview ФАЙЛ.pdf [ПАПКА]\n"
                                        "       mctest-check --help | --version\n");

const QString usage =
    synopsis +
    QStringLiteral(
        "Проверяет test.txt в ПАПКЕ (по умолчанию в текущей) так, как его прочтёт программа\n"
        "тестирования. Если программа откажется открыть тест, печатает ошибку в виде\n"
        "«ФАЙЛ:СТРОКА: ошибка: …» (и, где ясна причина, «ФАЙЛ:СТРОКА: примечание: …») и\n"
        "завершается с кодом 1. Иначе печатает предупреждения о том, что программа пропустит\n"
        "без ошибки, но учителю стоит знать, в виде «ФАЙЛ:СТРОКА: предупреждение: …», затем\n"
        "сводку, и завершается с кодом 0.\n"
        "  --preview ФАЙЛ.pdf  ещё и записать пробный лист: каждый экран теста таким, каким\n"
        "                      его увидит ученик, с ключом ответов и таблицей уровней. Имя\n"
        "                      должно кончаться на .pdf; заменяется только файл PDF, и в\n"
        "                      папку теста ничего не пишется, если ФАЙЛ не назван в ней.\n"
        "  -h, --help          эта справка\n"
        "  --version           версия программы\n"
        "Код 2 — ошибка в командной строке.\n");

// Qt's own notices (no runtime folder, a picture's odd header) are no news to a teacher and
// would hide the summary; only its critical messages are let through.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && defaultHandler)
        defaultHandler(type, context, message);
}

struct Options {
    bool help = false;
    bool version = false;
    QString folder = QStringLiteral(".");
    std::optional<QString> preview;
    // Set for a wrong command line.
    QString error;
};

Options parse(const QStringList& args) {
    Options options;
    QStringList folders;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--preview")) {
            if (i + 1 == args.size() || options.preview) {
                options.error = QStringLiteral("после --preview нужно имя одного файла PDF");
                return options;
            }
            options.preview = args[++i];
        } else if (arg == QLatin1String("--")) {
            folders.append(args.mid(i + 1));
            break;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // A folder whose name begins with "-" is named after "--", or as "./-x".
            options.error = QStringLiteral("неизвестный параметр %1").arg(arg);
            return options;
        } else {
            folders.append(arg);
        }
    }
    if (folders.size() > 1)
        options.error = QStringLiteral("папка теста может быть только одна");
    else if (!folders.isEmpty())
        options.folder = folders[0];
    if (options.error.isEmpty() && !platform::isFolder(options.folder))
        options.error =
            QStringLiteral("нет такой папки: %1").arg(platform::shownPath(options.folder));
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::fputs("mctest-check " MCTEST_VERSION "\n", stdout);
        return 0;
    }
    // The questions are laid out in a window that is never shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", platform::hiddenWindowsPlatform());
    defaultHandler = qInstallMessageHandler(quietHandler);
    platform::prepareSession("mctest-check");
    QApplication app(argc, argv);
    platform::sessionStarted();
    QApplication::setApplicationName(QStringLiteral("mctest-check"));

    // Qt has taken its own options out of argv by now.
    const Options options = parse(platform::programArguments(argc, argv));
    // The program's own texts, whose line breaks are its own.
    if (options.help && options.error.isEmpty()) {
        platform::writeText(stdout, usage);
        return 0;
    }
    if (options.version && options.error.isEmpty()) {
        platform::writeText(stdout, QStringLiteral("mctest-check " MCTEST_VERSION "\n"));
        return 0;
    }
    if (!options.error.isEmpty()) {
        print(stderr, {QStringLiteral("mctest-check: ") + options.error});
        platform::writeText(stderr, synopsis + QStringLiteral("Подробнее: mctest-check --help\n"));
        return 2;
    }
    if (!options.preview) {
        const check::Report report = check::checkFolder(options.folder);
        print(stdout, report.out);
        print(stderr, report.err);
        return report.status;
    }

    // Named from where the command was given; the check works inside the test's folder.
    const QString pdf = platform::absolutePath(*options.preview);
    if (const auto refusal = check::refusalToWrite(pdf)) {
        print(stderr, {QStringLiteral("mctest-check: ") + *refusal});
        return 2;
    }
    check::ProofSheet sheet(pdf);
    check::Report report = check::checkFolder(options.folder, &sheet);
    if (report.status == 0) {
        if (const auto failure = sheet.commit()) {
            report.status = 1;
            report.err.append(QStringLiteral("mctest-check: ") + *failure);
        } else {
            report.out.append(QStringLiteral("Пробный лист: %1").arg(platform::shownPath(pdf)));
        }
    }
    print(stdout, report.out);
    print(stderr, report.err);
    return report.status;
}
