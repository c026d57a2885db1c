// SPDX-License-Identifier: GPL-3.0-or-later
// The whole question step with a large picture, one case per format, as a student meets it:
// a new window built, started and question 1 shown. Held, in one run, against the step
// without a picture, against the program's loader alone (what the window adds) and against
// the format's own decoder at the shown size; and office clip art as WMF and as EMF against
// the same picture as PNG, shown at the same size. It also measures the room the question leaves
// its picture, which picture_bench takes as a number, and stops when it has changed.
//
//   step_bench [benchmark flags] [--no-peak] [--root DIR]
//   step_bench --peak CASE-step --root DIR --size WxH
//       one step in a fresh process (its peak memory and time), as the timing run starts it

#include "fixture/clipart.h"
#include "fixture/picturefixture.h"
#include "window/form1.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace benchfixture;

// The question step as the program runs it: the intro screen, then Ok shows question 1.
void questionStep(Form1& form) {
    form.questionNo = 0;
    form.sumPoints = 0;
    form.Initialize();
    form.Command1_Click();
}

bool pictureShown(Form1& form) {
    return form.Image1.tag() == Form1::pictureShown && form.Image1.visible();
}

// The picture's size on screen, in device pixels.
QSize shownSize(Form1& form) {
    const QWidget* label = form.Image1.widget();
    return (QSizeF(label->size()) * label->devicePixelRatioF()).toSize();
}

// The size the step shows the question's picture at in folder; invalid when it shows none.
QSize stepShows(const QString& folder) {
    QDir::setCurrent(folder);
    QSize size;
    {
        Form1 form;
        questionStep(form);
        if (pictureShown(form))
            size = shownSize(form);
    }
    // The temporary folder cannot go while it is the working directory.
    QDir::setCurrent(QDir::tempPath());
    return size;
}

// The room, from the window: a picture far wider than high is shrunk to the room's width, one
// far higher than wide to its height.
QSize measuredRoom(const QString& root) {
    QSize room;
    for (const QSize probe : {QSize(4000, 400), QSize(400, 4000)}) {
        QImage image(probe, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        const QString folder =
            root + QStringLiteral("/probe-%1x%2").arg(probe.width()).arg(probe.height());
        writeQuestion(folder, QStringLiteral("probe.png"), png);
        const QSize shown = stepShows(folder);
        if (probe.width() > probe.height())
            room.setWidth(shown.width());
        else
            room.setHeight(shown.height());
    }
    return room;
}

// MODE is CASE-step, the question step with that case's picture (none-step: without one).
// Prints the process's peak memory and how long the step took from the window's
// construction.
int runPeak(const Options& options) {
    const QString& mode = options.peakMode;
    const QString& root = options.root;
    const QSize shown = options.size;
    const Case* picked = caseNamed(mode.section(QLatin1Char('-'), 0, -2));
    if (!picked || mode.section(QLatin1Char('-'), -1) != QLatin1String("step"))
        return EXIT_FAILURE;
    QDir::setCurrent(folderOf(root, *picked));
    QElapsedTimer timer;
    timer.start();
    Form1 form;
    questionStep(form);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (picked != &baselineCase && (!pictureShown(form) || shownSize(form) != shown))
        return EXIT_FAILURE;
    std::printf("peak_kib %ld\nfirst_ms %.3f\n", peakKiB(), ms);
    return EXIT_SUCCESS;
}

void registerStep(const QString& root, const Case& c, QSize shown) {
    const QString folder = folderOf(root, c);
    const bool withPicture = &c != &baselineCase;
    // A fresh window each time: construction, start-up and the step, as a student meets it.
    timed(benchmark::RegisterBenchmark(name("step", c).c_str(), [=](benchmark::State& state) {
        QDir::setCurrent(folder);
        for (auto _ : state) {
            Form1 form;
            questionStep(form);
            if (withPicture && (!pictureShown(form) || shownSize(form) != shown))
                state.SkipWithError("the step did not show the picture at its size");
        }
    }));
}

void printSummary(const CollectingReporter& times, const std::string& statistic,
                  const std::map<std::string, QSize>& shown) {
    const auto ms = [&](const char* way, const Case& c) {
        return times.ms(statistic, name(way, c));
    };
    const double bare = ms("step", baselineCase);
    std::printf("\nThe question step: %s real time over the repetitions, ms; step = a new window "
                "built, started and question 1 shown; load = the program's loader alone; own = "
                "the format's own decoder at the shown size, a process each time\n",
                statistic.c_str());
    std::printf("%-34s %8s | %7s %7s %7s %7s | %6s %6s\n", "case", "shown", "step", "step-", "load",
                "own", "step/", "step/");
    std::printf("%-34s %8s | %7s %7s %7s %7s | %6s %6s\n", "", "", "", "none", "", "", "load",
                "own");
    std::printf("%-34s %8s | %7.2f\n", baselineCase.caption, "", bare);
    for (const Case& c : cases) {
        const double step = ms("step", c);
        std::printf("%-34s %8s | %7.2f %7.2f %7.2f %7.2f | %6.2f %6.2f\n", c.caption,
                    sizeText(shown.at(c.key)).c_str(), step, step - bare, ms("load", c),
                    ms("own", c), step / ms("load", c), step / ms("own", c));
    }
}

// The metafiles held against the PNG of the same picture: the same shown size, so the ratio
// is what drawing the vectors costs beside decoding and shrinking the raster.
void printClipArt(const CollectingReporter& times, const std::string& statistic,
                  const std::map<std::string, QSize>& shown,
                  const std::map<std::string, qint64>& fileSizes) {
    const auto ms = [&](const char* way, const Case& c) {
        return times.ms(statistic, name(way, c));
    };
    const double bare = ms("step", baselineCase);
    const Case& png = clipArtCases.front();
    std::printf("\nClip art %dx%d: %s real time, ms; the PNG is the same picture as the "
                "program draws it from the WMF\n",
                clipArtSize.width(), clipArtSize.height(), statistic.c_str());
    std::printf("%-34s %8s %8s | %7s %7s %7s | %6s %6s %6s\n", "case", "file KiB", "shown", "step",
                "step-", "load", "step/", "step/", "load/");
    std::printf("%-34s %8s %8s | %7s %7s %7s | %6s %6s %6s\n", "", "", "", "", "none", "", "load",
                "PNG", "PNG");
    for (const Case& c : clipArtCases) {
        const double step = ms("step", c);
        std::printf("%-34s %8.1f %8s | %7.2f %7.2f %7.2f | %6.2f %6.2f %6.2f\n", c.caption,
                    static_cast<double>(fileSizes.at(c.key)) / 1024.0,
                    sizeText(shown.at(c.key)).c_str(), step, step - bare, ms("load", c),
                    step / ms("load", c), step / ms("step", png), ms("load", c) / ms("load", png));
    }
}

void printPeaks(const QString& root, const std::map<std::string, QSize>& shown) {
    const Fresh baseline = medianChildRun(QStringLiteral("none-step"), root, QSize(1, 1));
    std::printf("\nIn a process of its own per case, medians of %d: the extra over the step "
                "without a picture (peak %.1f MiB, %.1f ms)\nof the peak memory (VmHWM) and of "
                "the time from the window's construction to the picture shown\n",
                freshRuns, baseline.peakKiB / 1024.0, baseline.firstMs);
    std::printf("%-34s %9s | %8s\n", "case", "step", "step");
    for (const auto* list : {&cases, &clipArtCases})
        for (const Case& c : *list) {
            const Fresh fresh = medianChildRun(QLatin1String(c.key) + QStringLiteral("-step"), root,
                                               shown.at(c.key));
            std::printf("%-34s %5.2f MiB | %5.1f ms\n", c.caption,
                        (fresh.peakKiB - baseline.peakKiB) / 1024.0,
                        fresh.firstMs - baseline.firstMs);
        }
    std::printf("target: at most 4 MiB extra for the step (progressive JPEG and lossless WebP: "
                "their decoder's floor + 4 MiB)\n");
}

// The timing run.
int run(Options& options, const QString& root, const std::map<std::string, qint64>& fileSizes) {
    // picture_bench fits its pictures into the room as a number: a changed layout must stop
    // here rather than leave it timing a size the program no longer shows.
    if (const QSize room = measuredRoom(root); room != questionRoom) {
        std::fprintf(stderr,
                     "the question leaves its picture %dx%d, not the %dx%d that "
                     "benchfixture::questionRoom says: set it to what the window leaves\n",
                     room.width(), room.height(), questionRoom.width(), questionRoom.height());
        return EXIT_FAILURE;
    }
    const std::map<std::string, QSize> shown = shownSizes(root);
    for (const auto* list : {&cases, &clipArtCases})
        for (const Case& c : *list)
            if (const QSize size = stepShows(folderOf(root, c)); size != shown.at(c.key)) {
                std::fprintf(stderr, "the step shows %s at %dx%d, the fitting says %dx%d\n",
                             c.key, size.width(), size.height(), shown.at(c.key).width(),
                             shown.at(c.key).height());
                return EXIT_FAILURE;
            }

    registerStep(root, baselineCase, {});
    for (const auto* list : {&cases, &clipArtCases})
        for (const Case& c : *list) {
            registerStep(root, c, shown.at(c.key));
            registerLoad(root, c, shown.at(c.key));
            registerOwn(root, c, shown.at(c.key));
        }
    CollectingReporter reporter;
    if (!runBenchmarks(options, reporter))
        return EXIT_FAILURE;

    printSummary(reporter, "median", shown);
    printSummary(reporter, "min", shown);
    printClipArt(reporter, "median", shown, fileSizes);
    printClipArt(reporter, "min", shown, fileSizes);
    std::printf("target: step/own <= 1.25 where the format has its own scaling decoder\n");
    if (options.peaks)
        printPeaks(root, shown);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) { return benchMain<QApplication>(argc, argv, runPeak, run); }
