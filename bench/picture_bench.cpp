// SPDX-License-Identifier: GPL-3.0-or-later
// How fast, and at what memory, the program's own loader brings a large picture to the size
// a question shows it, one case per format: against the format's own decoder producing that
// size (djpeg -scale, dwebp -scale, where the format has one), against Qt's reader asked for
// it, and against the naive way (decode at full size, then scale), all measured in one run so
// that their ratios are fair on a shared, noisy machine. No window: the whole question step
// is bench/step's.
//
//   picture_bench [benchmark flags] [--no-peak] [--root DIR]
//       times every case, then measures peak memory; --root makes the pictures in DIR and
//       keeps them there
//   picture_bench --peak MODE --root DIR --size WxH
//       one case in a fresh process (its peak memory and time), as the timing run starts it

#include "fixture/picturefixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace benchfixture;

// MODE is none (the process alone, the baseline) or CASE-load / CASE-qt / CASE-naive (that
// way of bringing the case's picture to the shown size). Prints the process's peak memory
// and how long all of it after the application object took: the first picture of a process
// also pays for loading its decoder.
int runPeak(const Options& options) {
    const QString& mode = options.peakMode;
    const QString& root = options.root;
    const QSize shown = options.size;
    if (mode == QLatin1String(baselineCase.key)) {
        std::printf("peak_kib %ld\nfirst_ms 0\n", peakKiB());
        return EXIT_SUCCESS;
    }
    const Case* picked = caseNamed(mode.section(QLatin1Char('-'), 0, -2));
    const QString way = mode.section(QLatin1Char('-'), -1);
    if (!picked || picked == &baselineCase)
        return EXIT_FAILURE;
    const QString picture = pictureOf(root, *picked);
    QElapsedTimer timer;
    timer.start();
    QImage kept; // what the screen would hold
    if (way == QLatin1String("load"))
        kept = programLoad(picture, questionRoom);
    else if (way == QLatin1String("naive"))
        kept = naiveDecode(picture, shown);
    else if (way == QLatin1String("qt"))
        kept = qtScaledDecode(picture, storedSize(picture, shown));
    else
        return EXIT_FAILURE;
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (kept.size() != shown)
        return EXIT_FAILURE;
    std::printf("peak_kib %ld\nfirst_ms %.3f\n", peakKiB(), ms);
    return EXIT_SUCCESS;
}

void printSummary(const CollectingReporter& times, const std::string& statistic,
                  const std::map<std::string, QSize>& shown,
                  const std::map<std::string, qint64>& fileSizes) {
    const auto ms = [&](const char* way, const Case& c) {
        return times.ms(statistic, name(way, c));
    };
    std::printf("\nPictures: %s real time over the repetitions, ms; load = the program's "
                "header reading and decoding into the question's room (%dx%d); own = the "
                "format's own decoder at the shown size, a process each time\n",
                statistic.c_str(), questionRoom.width(), questionRoom.height());
    std::printf("%-34s %8s %8s | %7s %7s %7s %7s | %6s %6s\n", "case", "file MiB", "shown", "load",
                "own", "qt", "naive", "load/", "naive/");
    std::printf("%-34s %8s %8s | %7s %7s %7s %7s | %6s %6s\n", "", "", "", "", "", "", "", "own",
                "load");
    for (const Case& c : cases) {
        const double load = ms("load", c);
        std::printf("%-34s %8.2f %8s | %7.2f %7.2f %7.2f %7.2f | %6.2f %6.2f\n", c.caption,
                    static_cast<double>(fileSizes.at(c.key)) / (1024.0 * 1024.0),
                    sizeText(shown.at(c.key)).c_str(), load, ms("own", c), ms("qt", c),
                    ms("naive", c), load / ms("own", c), ms("naive", c) / load);
    }
}

void printPeaks(const QString& root, const std::map<std::string, QSize>& shown) {
    const Fresh baseline = medianChildRun(QLatin1String(baselineCase.key), root, QSize(1, 1));
    std::printf("\nIn a process of its own per case, medians of %d: the extra over the same "
                "process without a picture (peak %.1f MiB)\nof the peak memory (VmHWM) and the "
                "time to the picture at its shown size; own = the whole peak of the format's "
                "own decoder, a process of its own\n",
                freshRuns, baseline.peakKiB / 1024.0);
    std::printf("%-34s %9s %9s %9s %9s | %8s %8s %8s\n", "case", "load", "qt", "naive", "own",
                "load", "qt", "naive");
    for (const Case& c : cases) {
        std::vector<Fresh> runs;
        for (const char* way : {"load", "qt", "naive"})
            runs.push_back(
                medianChildRun(QLatin1String(c.key) + QLatin1Char('-') + QLatin1String(way), root,
                               shown.at(c.key)));
        const QString picture = pictureOf(root, c);
        const std::vector<std::string> own = ownCommand(
            c.own, picture, storedSize(picture, shown.at(c.key)), QImageReader(picture).size());
        std::printf("%-34s", c.caption);
        for (const Fresh& fresh : runs)
            std::printf(" %5.2f MiB", (fresh.peakKiB - baseline.peakKiB) / 1024.0);
        if (own.empty())
            std::printf(" %9s", "");
        else
            std::printf(" %5.2f MiB", ownPeakKiB(own) / 1024.0);
        std::printf(" |");
        for (const Fresh& fresh : runs)
            std::printf(" %5.1f ms", fresh.firstMs - baseline.firstMs);
        std::printf("\n");
    }
    std::printf("target: at most 4 MiB extra for the load (progressive JPEG and lossless WebP: "
                "their decoder's floor + 4 MiB)\n");
}

// The timing run.
int run(Options& options, const QString& root, const std::map<std::string, qint64>& fileSizes) {
    const std::map<std::string, QSize> shown = shownSizes(root);

    for (const Case& c : cases) {
        const QString picture = pictureOf(root, c);
        const QSize size = shown.at(c.key);
        const QSize stored = storedSize(picture, size);
        registerLoad(root, c, size);
        registerOwn(root, c, size);
        registerDecode("qt", c, size, [=] { return qtScaledDecode(picture, stored); });
        registerDecode("naive", c, size, [=] { return naiveDecode(picture, size); });
    }
    CollectingReporter reporter;
    if (!runBenchmarks(options, reporter))
        return EXIT_FAILURE;

    printSummary(reporter, "median", shown, fileSizes);
    printSummary(reporter, "min", shown, fileSizes);
    std::printf("target: load/own <= 1.25 where the format has its own scaling decoder (the "
                "whole step's is bench/step's)\n");
    if (options.peaks)
        printPeaks(root, shown);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) { return benchMain<QGuiApplication>(argc, argv, runPeak, run); }
