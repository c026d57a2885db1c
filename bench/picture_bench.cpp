// SPDX-License-Identifier: GPL-3.0-or-later
// How fast, and at what memory, a question with a large picture is shown, one case per
// format: the whole question step against the format's own decoder producing the shown size
// (djpeg -scale, dwebp -scale, where the format has one), against Qt's reader asked for the
// shown size, and against the naive way (decode at full size, then scale), all measured in
// one run so that their ratios are fair on a shared, noisy machine.
//
//   picture_bench [benchmark flags] [--no-peak] [--root DIR]
//       times every case, then measures peak memory; --root makes the pictures in DIR and
//       keeps them there
//   picture_bench --peak MODE --root DIR --size WxH
//       one case in a fresh process (its peak memory and time), as the timing run starts it
//
// The pictures and test files are made at start, with fixed seeds, in a temporary folder
// unless --root.

#include "window/form1.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gif_lib.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// ---------------------------------------------------------------------------------------
// The pictures

class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint32 next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return static_cast<quint32>((m_state * 0x2545F4914F6CDD1DULL) >> 32);
    }
    float unit() { return static_cast<float>(next() >> 8) / static_cast<float>(1 << 24); }

private:
    quint64 m_state;
};

// Smooth value noise in 0..1: a coarse random grid, interpolated with a smoothstep. It gives
// the soft shapes of a photo, which a JPEG encoder compresses as it would a photo.
class ValueNoise {
public:
    ValueNoise(int width, int height, int cell, Rng& rng)
        : m_cell(cell), m_columns(width / cell + 2), m_rows(height / cell + 2),
          m_grid(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows)) {
        for (float& value : m_grid)
            value = rng.unit();
        for (int x = 0; x < width; ++x) {
            m_index.push_back(x / cell);
            m_weight.push_back(smooth(static_cast<float>(x % cell) / static_cast<float>(cell)));
        }
        m_column.resize(static_cast<size_t>(m_columns));
    }

    // Fills out with row y.
    void row(int y, std::vector<float>& out) {
        const int j = y / m_cell;
        const float t = smooth(static_cast<float>(y % m_cell) / static_cast<float>(m_cell));
        const float* upper = &m_grid[static_cast<size_t>(j * m_columns)];
        const float* lower = upper + m_columns;
        for (int i = 0; i < m_columns; ++i)
            m_column[static_cast<size_t>(i)] = upper[i] + (lower[i] - upper[i]) * t;
        for (size_t x = 0; x < m_index.size(); ++x) {
            const float a = m_column[static_cast<size_t>(m_index[x])];
            const float b = m_column[static_cast<size_t>(m_index[x] + 1)];
            out[x] = a + (b - a) * m_weight[x];
        }
    }

private:
    static float smooth(float t) { return t * t * (3 - 2 * t); }

    int m_cell;
    int m_columns;
    int m_rows;
    std::vector<float> m_grid;
    std::vector<int> m_index;
    std::vector<float> m_weight;
    std::vector<float> m_column;
};

// Soft colour shapes at two scales, fine texture, a light-to-dark fall from top to bottom,
// and grain.
QImage photoLike(int width, int height, quint64 seed, float detail, int grain) {
    Rng rng(seed);
    std::vector<ValueNoise> coarse;
    std::vector<ValueNoise> fine;
    std::vector<ValueNoise> textures;
    for (int channel = 0; channel < 3; ++channel) {
        coarse.emplace_back(width, height, std::max(8, width / 12), rng);
        fine.emplace_back(width, height, std::max(4, width / 70), rng);
        textures.emplace_back(width, height, 5, rng);
    }
    const auto row = [width] { return std::vector<float>(static_cast<size_t>(width)); };
    std::vector<std::vector<float>> c(3, row()), f(3, row()), t(3, row());
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int channel = 0; channel < 3; ++channel) {
            coarse[static_cast<size_t>(channel)].row(y, c[static_cast<size_t>(channel)]);
            fine[static_cast<size_t>(channel)].row(y, f[static_cast<size_t>(channel)]);
            textures[static_cast<size_t>(channel)].row(y, t[static_cast<size_t>(channel)]);
        }
        const float fall = 40.0f * (0.5f - static_cast<float>(y) / static_cast<float>(height));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            for (int channel = 0; channel < 3; ++channel) {
                const auto k = static_cast<size_t>(channel);
                const auto i = static_cast<size_t>(x);
                // Two uniform draws give a softer, more photo-like grain than one.
                const int noise = grain == 0
                                      ? 0
                                      : static_cast<int>(rng.next() % (grain + 1)) +
                                            static_cast<int>(rng.next() % (grain + 1)) - grain;
                const float value =
                    180.0f * c[k][i] + 50.0f * f[k][i] + detail * t[k][i] + fall + noise;
                rgb[channel] = std::clamp(static_cast<int>(value), 0, 255);
            }
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        if (!writer.write(image)) {
            std::fprintf(stderr, "cannot encode a %s: %s\n", format,
                         qPrintable(writer.errorString()));
            std::exit(EXIT_FAILURE);
        }
    }
    return bytes;
}

// The JPEG with an EXIF block whose Orientation tag is orientation, as a camera held on its
// side writes it.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
    // clang-format off
    const char tiff[] = {
        'M', 'M', 0, 42, 0, 0, 0, 8,              // big-endian TIFF, IFD0 at 8
        0, 1,                                     // one entry
        0x01, 0x12, 0, 3, 0, 0, 0, 1,             // Orientation, SHORT, count 1
        0, static_cast<char>(orientation), 0, 0,  // its value
        0, 0, 0, 0,                               // no next IFD
    };
    // clang-format on
    QByteArray payload("Exif\0\0", 6);
    payload.append(tiff, sizeof tiff);
    const auto length = static_cast<quint16>(payload.size() + 2);
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1));
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    segment.append(payload);
    // Right after the start-of-image marker.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(EXIT_FAILURE);
    }
}

// A test of one question, its picture line naming picture (none when empty).
QByteArray testText(const QString& picture) {
    QByteArray text = "Picture bench\r\n.\r\n.\r\nWhat does the picture show?\r\n";
    text += picture.isEmpty() ? QByteArray(".\r\n") : "\\" + picture.toLatin1() + "\r\n";
    text += "A picture\r\n,5\r\nNothing\r\n.0\r\n";
    return text;
}

// A GIF of image through a fixed 6x7x6 colour cube with ordered dithering, as a photo saved
// as GIF looks. Qt writes no GIF; giflib does.
bool writeGif(const QString& path, const QImage& image) {
    GifColorType colours[256] = {};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b) {
                GifColorType& c = colours[(r * 7 + g) * 6 + b];
                c.Red = static_cast<GifByteType>(r * 51);
                c.Green = static_cast<GifByteType>(g * 255 / 6);
                c.Blue = static_cast<GifByteType>(b * 51);
            }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool written =
        EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<GifPixelType> line(static_cast<size_t>(image.width()));
    for (int y = 0; written && y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = bayer[y & 3][x & 3];
            const auto level = [d](int value, int steps) {
                return std::min(steps - 1, (value * (steps - 1) * 16 + d * 255) / (255 * 16));
            };
            line[static_cast<size_t>(x)] = static_cast<GifPixelType>(
                (level(qRed(in[x]), 6) * 7 + level(qGreen(in[x]), 7)) * 6 + level(qBlue(in[x]), 6));
        }
        written = EGifPutLine(gif, line.data(), image.width()) == GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && written;
}

// ---------------------------------------------------------------------------------------
// The format's own decoder, as a program: spawned, its output thrown away

struct Spawned {
    double ms = std::nan("");
    long peakKiB = -1; // the child's own peak resident memory
};

Spawned spawnQuiet(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Spawned result;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

enum class Own { None, Djpeg, Dwebp };

// The command that makes the format's own decoder produce size (stored orientation) from
// path; empty when the format has none that scales.
std::vector<std::string> ownCommand(Own own, const QString& path, QSize stored, QSize full) {
    const std::string file = QFile::encodeName(path).toStdString();
    switch (own) {
    case Own::Djpeg: {
        // libjpeg scales by M/8 only: the smallest that is not below the shown size.
        int m = 1;
        while (m < 8 && ((full.width() * m + 7) / 8 < stored.width() ||
                         (full.height() * m + 7) / 8 < stored.height()))
            ++m;
        return {"djpeg", "-scale", std::to_string(m) + "/8", "-bmp", file};
    }
    case Own::Dwebp:
        return {"dwebp",
                "-quiet",
                "-scale",
                std::to_string(stored.width()),
                std::to_string(stored.height()),
                "-ppm",
                "-o",
                "/dev/stdout",
                file};
    case Own::None:
        break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// The cases

struct Case {
    const char* key;
    const char* picture; // file name in the case's folder; empty for the baseline
    const char* caption; // for the summary
    Own own;
};

// One photo-like picture of 12 to 17 megapixels per format, as teachers take them from
// phones and the web. "jpeg" is about 2 bits a pixel, as a detailed photo at quality 90 has.
const Case cases[] = {
    {"jpeg", "photo.jpg", "baseline JPEG 4000x3000 q90", Own::Djpeg},
    {"exif", "photo.jpg", "the same, EXIF rotated", Own::Djpeg},
    {"progressive", "photo.jpg", "progressive JPEG 4000x3000 4:2:0", Own::Djpeg},
    {"png", "photo.png", "PNG 4000x3000 RGB", Own::None},
    {"png-interlaced", "photo.png", "PNG 4000x3000 interlaced", Own::None},
    {"webp", "photo.webp", "lossy WebP 4096x4096 q80", Own::Dwebp},
    {"webp-lossless", "photo.webp", "lossless WebP 4000x3000", Own::Dwebp},
    {"gif", "photo.gif", "GIF 4000x3000, 252 colours", Own::None},
    {"tiff", "photo.tif", "TIFF LZW 4000x3000, Qt's strips", Own::None},
    {"tiff-strips", "photo.tif", "TIFF LZW 4000x3000, 1-row strips", Own::None},
    {"bmp", "photo.bmp", "BMP 24-bit 4000x3000", Own::None},
    {"ppm", "photo.ppm", "PPM 4000x3000", Own::None},
};
const Case baselineCase{"none", "", "no picture", Own::None};

QString folderOf(const QString& root, const Case& c) { return root + QLatin1Char('/') + c.key; }
QString pictureOf(const QString& root, const Case& c) {
    return folderOf(root, c) + QLatin1Char('/') + QLatin1String(c.picture);
}

QByteArray encodedWith(const QImage& image, const char* format,
                       const std::function<void(QImageWriter&)>& options) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    options(writer);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot encode a %s: %s\n", format, qPrintable(writer.errorString()));
        std::exit(EXIT_FAILURE);
    }
    return bytes;
}

QByteArray readBack(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(EXIT_FAILURE);
    }
    return file.readAll();
}

// A picture a program writes from a PNG; its bytes.
QByteArray converted(const QStringList& command, const QString& out) {
    if (QProcess::execute(command.first(), command.mid(1)) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(command.join(' ')));
        std::exit(EXIT_FAILURE);
    }
    return readBack(out);
}

// The pictures' file sizes, by case.
std::map<std::string, qint64> makeFixture(const QString& root) {
    QDir().mkpath(root);
    const QImage photo = photoLike(4000, 3000, 1, 90, 6);
    const QByteArray jpeg = encoded(photo, "jpeg", 90);
    const QString png = root + QStringLiteral("/photo.png");
    writeFile(png, encoded(photo, "png", -1));
    const QString gif = root + QStringLiteral("/photo.gif");
    if (!writeGif(gif, photo)) {
        std::fprintf(stderr, "cannot write the GIF\n");
        std::exit(EXIT_FAILURE);
    }
    const QString webp = root + QStringLiteral("/lossless.webp");
    const QString interlaced = root + QStringLiteral("/interlaced.png");
    // Qt writes strips of some 4 MiB; libtiff's tools, left to choose, strips of about 8 KiB,
    // which for rows of 12 000 bytes is a row a strip.
    const QString qtTiff = root + QStringLiteral("/qt.tif");
    writeFile(qtTiff, encodedWith(photo, "tiff", [](QImageWriter& w) { w.setCompression(1); }));
    const QString smallStrips = root + QStringLiteral("/strips.tif");
    std::map<std::string, QByteArray> bytes{
        {"jpeg", jpeg},
        {"exif", withExifOrientation(jpeg, 6)},
        {"progressive", encodedWith(photo, "jpeg",
                                    [](QImageWriter& w) {
                                        w.setQuality(90);
                                        w.setProgressiveScanWrite(true);
                                    })},
        {"png", readBack(png)},
        {"png-interlaced",
         converted({"convert", png, "-interlace", "PNG", "png24:" + interlaced}, interlaced)},
        {"webp", encoded(photoLike(4096, 4096, 4, 90, 6), "webp", 80)},
        {"webp-lossless",
         converted({"cwebp", "-quiet", "-lossless", "-z", "0", png, "-o", webp}, webp)},
        {"gif", readBack(gif)},
        {"tiff", readBack(qtTiff)},
        {"tiff-strips",
         converted({"tiffcp", "-c", "lzw", "-r", "1", qtTiff, smallStrips}, smallStrips)},
        {"bmp", encoded(photo, "bmp", -1)},
        {"ppm", encoded(photo, "ppm", -1)},
    };
    std::map<std::string, qint64> sizes;
    for (const Case& c : cases) {
        QDir().mkpath(folderOf(root, c));
        writeFile(pictureOf(root, c), bytes.at(c.key));
        writeFile(folderOf(root, c) + QStringLiteral("/test.txt"), testText(c.picture));
        sizes[c.key] = bytes.at(c.key).size();
    }
    QDir().mkpath(folderOf(root, baselineCase));
    writeFile(folderOf(root, baselineCase) + QStringLiteral("/test.txt"), testText({}));
    return sizes;
}

// The question step as the program runs it: the intro screen, then Ok shows question 1.
void questionStep(Form1& form) {
    form.questionNo = 0;
    form.sumPoints = 0;
    form.Initialize();
    form.Command1_Click();
}

bool pictureShown(Form1& form) {
    return form.Image1.tag() == QLatin1String("1") && form.Image1.visible();
}

// The picture's size on screen, in device pixels.
QSize shownSize(Form1& form) {
    const QWidget* label = form.Image1.widget();
    return (QSizeF(label->size()) * label->devicePixelRatioF()).toSize();
}

// The size to ask the decoder for: the file's stored orientation, before EXIF turns it.
QSize storedSize(const QString& path, QSize upright) {
    QImageReader reader(path);
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
               ? upright.transposed()
               : upright;
}

QImage naiveDecode(const QString& path, QSize shown) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage full = reader.read();
    return full.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Qt's own reader asked for the shown size; a plugin that cannot scale decodes the whole
// picture and scales it.
QImage qtScaledDecode(const QString& path, QSize stored) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setScaledSize(stored);
    return reader.read();
}

// ---------------------------------------------------------------------------------------
// Peak memory, each case in a child process of its own

long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// MODE is CASE-step (the question step with that case's picture; none-step is the baseline)
// or CASE-naive / CASE-qt (the baseline step, then that way of decoding the picture).
// Prints the process's peak memory and how long all of it after QApplication took: the first
// picture of a process also pays for loading its decoder.
int runPeak(const QString& mode, const QString& root, QSize shown) {
    const QString key = mode.section(QLatin1Char('-'), 0, -2);
    const QString way = mode.section(QLatin1Char('-'), -1);
    const Case* picked = key == QLatin1String(baselineCase.key) ? &baselineCase : nullptr;
    for (const Case& c : cases)
        if (key == QLatin1String(c.key))
            picked = &c;
    if (!picked)
        return EXIT_FAILURE;

    const bool step = way == QLatin1String("step");
    QDir::setCurrent(folderOf(root, step ? *picked : baselineCase));
    QElapsedTimer timer;
    timer.start();
    Form1 form;
    questionStep(form);
    QImage kept; // what the screen would hold
    if (step) {
        if (picked != &baselineCase && !pictureShown(form))
            return EXIT_FAILURE;
    } else if (way == QLatin1String("naive")) {
        kept = naiveDecode(pictureOf(root, *picked), shown);
    } else if (way == QLatin1String("qt")) {
        kept =
            qtScaledDecode(pictureOf(root, *picked), storedSize(pictureOf(root, *picked), shown));
    } else {
        return EXIT_FAILURE;
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!step && kept.isNull())
        return EXIT_FAILURE;
    std::printf("peak_kib %ld\nfirst_ms %.3f\n", peakKiB(), ms);
    return EXIT_SUCCESS;
}

struct Fresh {
    double peakKiB = std::nan("");
    double firstMs = std::nan("");
};

Fresh childRun(const QString& mode, const QString& root, QSize shown) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak"), mode, QStringLiteral("--root"), root,
                 QStringLiteral("--size"),
                 QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())});
    Fresh fresh;
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return fresh;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("peak_kib "))
            fresh.peakKiB = line.mid(9).toDouble();
        else if (line.startsWith("first_ms "))
            fresh.firstMs = line.mid(9).toDouble();
    }
    return fresh;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr int freshRuns = 3;

// The medians of a few runs: a fresh process's timing is noisy, its peak a little too.
Fresh medianChildRun(const QString& mode, const QString& root, QSize shown) {
    std::vector<double> peaks;
    std::vector<double> times;
    for (int run = 0; run < freshRuns; ++run) {
        const Fresh fresh = childRun(mode, root, shown);
        peaks.push_back(fresh.peakKiB);
        times.push_back(fresh.firstMs);
    }
    return {median(peaks), median(times)};
}

// ---------------------------------------------------------------------------------------
// Timings and their summary

// Keeps each benchmark's median and fastest real time over its repetitions beside the usual
// output; the one run's time for both when it was run once.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double ms =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate)
                m_aggregates[run.aggregate_name][name] = ms;
            else if (run.run_type == Run::RT_Iteration)
                m_single[name] = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // statistic is "median" or "min"; NaN when the benchmark did not run.
    double ms(const std::string& statistic, const std::string& name) const {
        if (const auto of = m_aggregates.find(statistic); of != m_aggregates.end())
            if (const auto found = of->second.find(name); found != of->second.end())
                return found->second;
        if (const auto found = m_single.find(name); found != m_single.end())
            return found->second;
        return std::nan("");
    }

private:
    std::map<std::string, std::map<std::string, double>> m_aggregates;
    std::map<std::string, double> m_single;
};

std::string name(const char* way, const Case& c) { return std::string(way) + "/" + c.key; }

double fastest(const std::vector<double>& times) {
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// Real time, since Qt scales large images on several threads. The fastest repetition beside
// the median: on a shared machine the noise only ever adds time.
void timed(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
}

void registerStep(const QString& root, const Case& c, QSize shown) {
    const QString folder = folderOf(root, c);
    const bool withPicture = c.picture[0] != '\0';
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

void registerDecode(const char* way, const Case& c, QSize shown, std::function<QImage()> decode) {
    timed(benchmark::RegisterBenchmark(name(way, c).c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            const QImage image = decode();
            if (image.size() != shown)
                state.SkipWithError("the decode did not give the shown size");
            benchmark::DoNotOptimize(image.constBits());
        }
    }));
}

void registerCase(const QString& root, const Case& c, QSize shown) {
    registerStep(root, c, shown);
    const QString picture = pictureOf(root, c);
    const QSize stored = storedSize(picture, shown);
    registerDecode("naive", c, shown, [=] { return naiveDecode(picture, shown); });
    registerDecode("qt", c, shown, [=] { return qtScaledDecode(picture, stored); });
    const std::vector<std::string> own =
        ownCommand(c.own, picture, stored, QImageReader(picture).size());
    if (own.empty())
        return;
    timed(benchmark::RegisterBenchmark(name("own", c).c_str(), [=](benchmark::State& state) {
        for (auto _ : state)
            if (std::isnan(spawnQuiet(own).ms))
                state.SkipWithError("the format's own decoder failed");
    }));
}

void printSummary(const CollectingReporter& times, const std::string& statistic,
                  const std::map<std::string, QSize>& shown,
                  const std::map<std::string, qint64>& fileSizes) {
    const auto ms = [&](const char* way, const Case& c) {
        return times.ms(statistic, name(way, c));
    };
    std::printf("\nPictures: %s real time over the repetitions, ms; step = a new window built, "
                "started and question 1 shown; own = the format's own decoder at the shown "
                "size, a process each time\n",
                statistic.c_str());
    std::printf("%-34s %8s %8s | %7s %7s %7s %7s | %6s %6s\n", "case", "file MiB", "shown", "step",
                "own", "qt", "naive", "step/", "naive/");
    std::printf("%-34s %8s %8s | %7s %7s %7s %7s | %6s %6s\n", "", "", "", "", "", "", "", "own",
                "step");
    std::printf("%-34s %8s %8s | %7.2f\n", baselineCase.caption, "", "", ms("step", baselineCase));
    for (const Case& c : cases) {
        const double step = ms("step", c);
        const QSize size = shown.at(c.key);
        const std::string sizeText =
            std::to_string(size.width()) + "x" + std::to_string(size.height());
        std::printf("%-34s %8.2f %8s | %7.2f %7.2f %7.2f %7.2f | %6.2f %6.2f\n", c.caption,
                    static_cast<double>(fileSizes.at(c.key)) / (1024.0 * 1024.0), sizeText.c_str(),
                    step, ms("own", c), ms("qt", c), ms("naive", c), step / ms("own", c),
                    ms("naive", c) / step);
    }
    std::printf("target: step/own <= 1.25 where the format has its own scaling decoder\n");
}

// The whole peak memory of the format's own decoder.
double ownPeakKiB(const std::vector<std::string>& command) {
    QStringList arguments{QStringLiteral("--own")};
    for (const std::string& arg : command)
        arguments.append(QString::fromStdString(arg));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return std::nan("");
    const QByteArray out = child.readAllStandardOutput();
    return out.startsWith("peak_kib ") ? out.mid(9).trimmed().toDouble() : std::nan("");
}

void printPeaks(const QString& root, const std::map<std::string, QSize>& shown) {
    const Fresh baseline = medianChildRun(QStringLiteral("none-step"), root, QSize(1, 1));
    std::printf("\nIn a process of its own per case, medians of %d: the extra over the step "
                "without a picture (peak %.1f MiB, %.1f ms)\nof the peak memory (VmHWM) and of "
                "the time from the window's construction to the picture shown or decoded;\n"
                "own = the whole peak of the format's own decoder, a process of its own\n",
                freshRuns, baseline.peakKiB / 1024.0, baseline.firstMs);
    std::printf("%-34s %9s %9s %9s %9s | %8s %8s %8s\n", "case", "step", "qt", "naive", "own",
                "step", "qt", "naive");
    for (const Case& c : cases) {
        std::vector<Fresh> runs;
        for (const char* way : {"step", "qt", "naive"})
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
    std::printf("target: at most 4 MiB extra for the step (progressive JPEG and lossless WebP: "
                "their decoder's floor + 4 MiB)\n");
}

} // namespace

int main(int argc, char** argv) {
    // The format's own decoder, started from a small process: a child started from this one
    // would count this one's pictures in its peak, which it takes over until it runs its own.
    if (argc > 2 && std::string(argv[1]) == "--own") {
        const Spawned run = spawnQuiet(std::vector<std::string>(argv + 2, argv + argc));
        std::printf("peak_kib %ld\n", run.peakKiB);
        return run.peakKiB < 0 ? EXIT_FAILURE : EXIT_SUCCESS;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Defaults that make the ratios fairer: repetitions, interleaved at random so that a
    // slow spell of the machine falls on every case alike. Flags given later override them.
    char repetitions[] = "--benchmark_repetitions=9";
    char minTime[] = "--benchmark_min_time=0.1";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> rest{argv[0], repetitions, minTime, interleave, aggregates};
    // Our own flags are taken out before Google Benchmark sees the rest.
    QString peakMode;
    QString root;
    QSize size;
    bool peaks = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--peak" && i + 1 < argc) {
            peakMode = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--root" && i + 1 < argc) {
            root = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--size" && i + 1 < argc) {
            const QStringList parts = QString::fromLatin1(argv[++i]).split(QLatin1Char('x'));
            size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (arg == "--no-peak") {
            peaks = false;
        } else {
            rest.push_back(argv[i]);
        }
    }

    int appArgc = 1;
    QApplication app(appArgc, argv);
    if (!peakMode.isEmpty())
        return runPeak(peakMode, root, size);

    QTemporaryDir dir;
    if (root.isEmpty()) {
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            return EXIT_FAILURE;
        }
        root = dir.path();
    }
    std::printf("Making the pictures in %s\n", qPrintable(root));
    const std::map<std::string, qint64> fileSizes = makeFixture(root);

    // Each case's shown size, from one step, before anything is timed.
    std::map<std::string, QSize> shown;
    for (const Case& c : cases) {
        QDir::setCurrent(folderOf(root, c));
        Form1 form;
        questionStep(form);
        if (!pictureShown(form)) {
            std::fprintf(stderr, "the step did not show %s\n", c.picture);
            return EXIT_FAILURE;
        }
        shown[c.key] = shownSize(form);
    }
    // A photo turned by its EXIF orientation stands upright on screen; the same file without
    // it lies on its side. Timing a step that dropped the orientation would flatter it.
    if (shown["exif"].width() >= shown["exif"].height() ||
        shown["jpeg"].width() <= shown["jpeg"].height()) {
        std::fprintf(stderr, "the EXIF orientation was not applied\n");
        return EXIT_FAILURE;
    }

    registerStep(root, baselineCase, {});
    for (const Case& c : cases)
        registerCase(root, c, shown[c.key]);

    int benchArgc = static_cast<int>(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, rest.data()))
        return EXIT_FAILURE;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    printSummary(reporter, "median", shown, fileSizes);
    printSummary(reporter, "min", shown, fileSizes);
    if (peaks)
        printPeaks(root, shown);
    // The temporary folder cannot go while it is the working directory.
    QDir::setCurrent(QDir::tempPath());
    return EXIT_SUCCESS;
}
