// SPDX-License-Identifier: GPL-3.0-or-later
// mctest-check --preview on tests of 50, 100 and 200 questions with a 12-megapixel JPEG photo
// in every tenth question: the time of the whole command and its peak memory, side by side
// with the plain check of the same test (no PDF) in the same run.
//   preview_bench [ROUNDS] [MCTEST_CHECK]
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Makes ten JPEG photos in a temporary folder, writes a test of each size beside a link to them,
// and runs the checker on it as a child process, in turn without and with a preview. Each run
// yields its wall time and the child's own peak memory, and the medians become one row of a
// Markdown table. The photos must exist before the first run, and the environment main sets
// reaches the checker through environ. A checker run that fails ends the whole benchmark.
extern char** environ;

namespace {

// Distinct photo files, numbered from 0; larger tests use them more than once.
constexpr int photos = 10;

// A 4000x3000 picture with the soft shapes and the grain of a photo, so that its JPEG is as
// large as a camera's (about 2 bits a pixel).
QImage photo(int seed) {
    // Seeded by the photo's number: the photos differ from one another but are the same in every
    // run.
    QRandomGenerator random(static_cast<quint32>(seed));
    // Four bytes a pixel, 48 MB for the picture; the grain loop below relies on this layout when
    // it treats a line as QRgb values.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 90, 230));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 160, 60));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        const QPointF centre(random.bounded(4000.0), random.bounded(3000.0));
        const double radius = 20 + random.bounded(400.0);
        QRadialGradient blob(centre, radius);
        const QColor colour = QColor::fromHsv(int(random.bounded(360)), int(random.bounded(256)),
                                              int(random.bounded(256)), 160);
        blob.setColorAt(0, colour);
        // The same colour at zero opacity, so that a blob fades out without a hard edge.
        blob.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
        painter.setBrush(blob);
        painter.drawEllipse(centre, radius, radius);
    }
    // The painter has to finish before the pixels are changed directly.
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // From -12 to 12, the same for red, green and blue, so the grain changes brightness.
            // The clamp stops a channel from wrapping: 250 + 12 becomes 255.
            const int grain = int(random.bounded(25)) - 12;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

// count questions of two lines of prose and four answers; every tenth has a photo.
QByteArray test(int count) {
    // The best answer of a question carries 3, so the grade limits are 80 % and 50 % of count * 3:
    // for 50 questions, 120 and 75.
    QString text = QStringLiteral("Большой тест с фотографиями\r\nОписание теста: ответьте на "
                                  "каждый вопрос.\r\n.\r\nОтлично\r\n%1\r\nХорошо\r\n%2\r\nПлохо"
                                  "\r\n0\r\n.\r\n")
                       .arg(count * 3 * 8 / 10)
                       .arg(count * 3 / 2);
    for (int q = 1; q <= count; ++q) {
        text += QStringLiteral("Вопрос %1: что изображено на фотографии и в каком году она, по "
                               "вашему мнению,\r\nбыла сделана? Выберите один ответ.\r\n")
                    .arg(q);
        // A photo line takes the place of the lone full stop. Question 10 shows photo 0, question
        // 100 photo 9, and question 110 photo 0 again.
        text += q % 10 == 0 ? QStringLiteral("\\photos\\photo%1.jpg\r\n").arg((q / 10 - 1) % photos)
                            : QStringLiteral(".\r\n");
        for (int a = 0; a < 4; ++a)
            text += QStringLiteral("Ответ %1 на вопрос %2\r\n").arg(a + 1).arg(q) +
                    (a < 3 ? QLatin1Char(',') : QLatin1Char('.')) + QString::number(a) +
                    QStringLiteral("\r\n");
    }
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// ms is wall time from before the spawn until the child has ended; peakKiB is its largest resident
// size, which Linux reports in KiB.
struct Run {
    double ms = 0;
    long peakKiB = 0;
};

// Runs args[0] with the remaining arguments and waits for it. posix_spawn does not search PATH, so
// args[0] must be a path. The child's standard output is discarded, while its error output still
// shows.
Run run(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // These pointers lead into the strings of args, which outlive the call; the list must end in a
    // null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
    // of all children so far.
    wait4(pid, &status, 0, &usage);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return {ms, usage.ru_maxrss};
}

// Takes a copy because it sorts. With an even number of values it picks the upper of the middle
// two; there must be at least one value, so ROUNDS must be 1 or more.
template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string checker = argc > 2 ? argv[2] : MCTEST_CHECK;
    // Set before any child starts, so that Qt in the checker can draw without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("photos"));
    // Made in a child: a spawned process counts its parent's peak memory as its own until it
    // execs, so the parent must stay small.
    const pid_t maker = fork();
    if (maker == 0) {
        for (int i = 0; i < photos; ++i) {
            QImageWriter writer(dir.filePath(QStringLiteral("photos/photo%1.jpg").arg(i)), "jpeg");
            writer.setQuality(90);
            if (!writer.write(photo(i)))
                _exit(1);
        }
        // _exit leaves without running the destructor of dir, which would delete the folder the
        // parent still needs.
        _exit(0);
    }
    int made = 0;
    waitpid(maker, &made, 0);
    if (!WIFEXITED(made) || WEXITSTATUS(made) != 0)
        return 1;
    qint64 photoBytes = 0;
    for (int i = 0; i < photos; ++i)
        photoBytes += QFile(dir.filePath(QStringLiteral("photos/photo%1.jpg").arg(i))).size();
    std::printf("%d photos 4000x3000, JPEG q90, %.2f MiB each on average\n\n", photos,
                double(photoBytes) / photos / (1 << 20));
    std::printf(
        "| questions | photos | check ms | check peak MiB | preview ms | preview peak MiB | "
        "pages | PDF MiB |\n| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
    for (const int count : {50, 100, 200}) {
        const QString folder = dir.filePath(QStringLiteral("q%1").arg(count));
        QDir().mkpath(folder);
        // Each test has its own folder, and the link lets them share one set of photos instead of
        // copying it.
        QFile::link(dir.filePath(QStringLiteral("photos")), folder + QStringLiteral("/photos"));
        QFile file(folder + QStringLiteral("/test.txt"));
        if (!file.open(QIODevice::WriteOnly) || file.write(test(count)) < 0)
            return 1;
        file.close();
        const std::string pdf = dir.filePath(QStringLiteral("q%1.pdf").arg(count)).toStdString();
        std::vector<double> checkMs, previewMs;
        std::vector<long> checkPeak, previewPeak;
        // One round to warm the page cache, then the rounds, the two ways in turn.
        run({checker, folder.toStdString()});
        run({checker, "--preview", pdf, folder.toStdString()});
        // Alternating the two spreads any drift in the machine's load over both.
        for (int round = 0; round < rounds; ++round) {
            const Run check = run({checker, folder.toStdString()});
            const Run preview = run({checker, "--preview", pdf, folder.toStdString()});
            checkMs.push_back(check.ms);
            checkPeak.push_back(check.peakKiB);
            previewMs.push_back(preview.ms);
            previewPeak.push_back(preview.peakKiB);
        }
        // Stays 0 when pdfinfo cannot be run or prints no page count.
        int pages = 0;
        const std::string info = "pdfinfo '" + pdf + "'";
        if (FILE* out = popen(info.c_str(), "r")) {
            char line[256];
            // Lines that do not begin with "Pages:" leave the number as it is; the space in the
            // pattern matches any amount of padding.
            while (std::fgets(line, sizeof line, out))
                std::sscanf(line, "Pages: %d", &pages);
            pclose(out);
        }
        // The second column counts questions with a photo, not files: 20 for 200 questions, from
        // ten photos.
        std::printf("| %d | %d | %.0f | %.1f | %.0f | %.1f | %d | %.2f |\n", count, count / 10,
                    median(checkMs), median(checkPeak) / 1024.0, median(previewMs),
                    median(previewPeak) / 1024.0, pages,
                    double(QFile(QString::fromStdString(pdf)).size()) / (1 << 20));
    }
    return 0;
}
