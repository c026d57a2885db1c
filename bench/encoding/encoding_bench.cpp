// SPDX-License-Identifier: GPL-3.0-or-later
// How well the checker's code-page guess and uchardet tell Windows-1251 from KOI8-R and CP866,
// on real Russian text: Debian's fortunes-ru (UTF-8) converted by iconv to each code page, as
// whole fortunes, as their first words, in capitals, and as test files made of them. Counts
// by the number of Russian letters in a sample, and the time each takes per MiB.
//   encoding_bench [FORTUNES_DIR]
#include "check/encodingguess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <optional>
#include <string>
#include <uchardet.h>
#include <vector>

namespace {

using check::CodePage;
using check::CodePageGuess;

// The encodings a sample is written in, as iconv names them.
constexpr std::array<const char*, 4> encodings = {"UTF-8", "WINDOWS-1251", "KOI8-R", "CP866"};

// Converts UTF-8 bytes to the code page iconv knows as to. Gives nullopt when iconv cannot open
// the conversion or the text holds a character the target lacks, so the caller can tell a failure
// from an empty result. UTF-8 itself is passed through unchanged.
std::optional<QByteArray> iconvFromUtf8(const QByteArray& utf8, const char* to) {
    if (QByteArrayView(to) == "UTF-8")
        return utf8;
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Twice the input is ample: a single-byte code page needs at most one byte per character, and
    // a UTF-8 character takes at least one.
    QByteArray out(utf8.size() * 2 + 16, '\0');
    // iconv's signature wants a non-const input pointer, though it moves the pointer and leaves
    // the bytes alone.
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // iconv advances both pointers and counts both remainders down, so outLeft afterwards is the
    // unused part of the buffer.
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1))
        return std::nullopt; // a character the code page lacks
    // Five Cyrillic letters are 10 bytes of UTF-8: the buffer is 36 bytes, 31 stay unused, and 5
    // are kept.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// Counts on Unicode text, before any conversion, and ignores case. The letter ё (U+0451) needs its
// own test because it lies outside the run а–я (U+0430 to U+044F).
int russianLetters(const QString& text) {
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.toLower().unicode();
        n += (u >= 0x0430 && u <= 0x044F) || u == 0x0451;
    }
    return n;
}

// kind is the label the samples are grouped under in the second table; text stays in Unicode until
// main converts it.
struct Sample {
    QString kind;
    QString text;
};

// Reads the fortunes of a directory, split at lines holding a lone %, and keeps those with at
// least one Russian letter. Sorting by name fixes the order, which the generated test files depend
// on. A missing directory gives an empty list, which main reports.
QStringList fortunes(const QString& dir) {
    QStringList all;
    const auto files = QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : files) {
        if (info.suffix() == QLatin1String("dat"))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        QString current;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (line == QLatin1String("%")) {
                if (russianLetters(current) > 0)
                    all.append(current.trimmed());
                current.clear();
            } else {
                // split removed the line end, so it is put back to keep fortunes of several lines
                // intact.
                current += line + QLatin1Char('\n');
            }
        }
        // The last fortune of a file may have no % line after it.
        if (russianLetters(current) > 0)
            all.append(current.trimmed());
    }
    return all;
}

// Runs of white space, line ends included, become single spaces first. A text with fewer than
// count words comes back whole, so a two-word fortune gives the same sample for 2, 3, 5 and 10.
QString firstWords(const QString& text, int count) {
    const QStringList words = text.simplified().split(QLatin1Char(' '));
    return words.mid(0, count).join(QLatin1Char(' '));
}

// A test file as a teacher writes one: title, description, levels, questions with answers.
QString testOf(const QStringList& all, int& next, QRandomGenerator& random) {
    // Deals out fortunes in order and starts again at the end of the list. The counter belongs to
    // the caller, so consecutive test files go on where the last one stopped. The list must not be
    // empty.
    const auto take = [&] { return all[next++ % all.size()]; };
    QString test = firstWords(take(), 6) + QStringLiteral("\n") + take() +
                   QStringLiteral("\n.\nОтлично\n8\nХорошо\n4\nПлохо\n0\n.\n");
    const int questions = 1 + int(random.bounded(10));
    for (int q = 0; q < questions; ++q) {
        test += take() + QStringLiteral("\n.\n");
        // Two to four answers; a comma precedes the number after each answer but the last, which
        // gets a full stop.
        const int answers = 2 + int(random.bounded(3));
        for (int a = 0; a < answers; ++a)
            test += firstWords(take(), 1 + int(random.bounded(5))) +
                    (a + 1 < answers ? QStringLiteral("\n,") : QStringLiteral("\n.")) +
                    QString::number(random.bounded(10)) + QStringLiteral("\n");
    }
    // Done at the end so that the line ends inside the fortunes change together with those added
    // here.
    test.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return test;
}

// Every fortune gives eleven samples: itself, and for five lengths its first words as written and
// in capitals. 2000 test files are added to those.
std::vector<Sample> samples(const QStringList& all) {
    std::vector<Sample> out;
    for (const QString& f : all)
        out.push_back({QStringLiteral("fortune"), f});
    for (const int k : {1, 2, 3, 5, 10}) {
        for (const QString& f : all) {
            out.push_back({QStringLiteral("first words"), firstWords(f, k)});
            out.push_back({QStringLiteral("capitals"), firstWords(f, k).toUpper()});
        }
    }
    // The fixed seed makes the same fortunes give the same test files in every run, so results can
    // be compared.
    QRandomGenerator random(13);
    int next = 0;
    for (int t = 0; t < 2000; ++t)
        out.push_back({QStringLiteral("test file"), testOf(all, next, random)});
    return out;
}

bool validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode returns a lazy result; turning it into a QString is what runs the decoder and sets
    // its error state. Without the variable hasError would have nothing to report.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// What the checker would say with our guess: the code page it warns about, or nothing.
QString ours(const QByteArray& bytes, double* margin) {
    // Valid UTF-8, plain ASCII included, is settled before any guessing. The margin is then NaN,
    // which main leaves out of its minimum and maximum.
    if (validUtf8(bytes)) {
        *margin = NAN;
        return {};
    }
    // A new guess for each sample, so that no letters carry over from the one before.
    CodePageGuess guess;
    guess.feed(bytes);
    *margin = guess.margin();
    // Windows-1251 gives no warning, hence the empty string. Another page's name is compared in
    // main with iconv's spelling, so the two must match exactly.
    const CodePage page = guess.verdict();
    return page == CodePage::Windows1251 ? QString()
                                         : QString::fromLatin1(check::codePageName(page));
}

// What the checker would say with uchardet's answer.
QString theirs(uchardet_t detector, const QByteArray& bytes, QString* named) {
    // The detector is shared by all samples: reset drops the previous one's state, and data_end
    // must come before the name is asked for.
    uchardet_reset(detector);
    uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size()));
    uchardet_data_end(detector);
    *named = QString::fromLatin1(uchardet_get_charset(detector));
    // Two answers count as a warning, the second translated from uchardet's IBM866 to the CP866
    // used in encodings. Other answers return an empty string, but named keeps them for the last
    // table.
    if (*named == QLatin1String("KOI8-R"))
        return QStringLiteral("KOI8-R");
    if (*named == QLatin1String("IBM866"))
        return QStringLiteral("CP866");
    return {};
}

// Inclusive upper limits in ascending order. The huge last one stops the search in bucketOf, so it
// must stay last: 3 letters give bucket 0, 4 give bucket 1, 1001 give bucket 6.
constexpr std::array<int, 7> bucketTop = {3, 10, 30, 100, 300, 1000, 1 << 30};
int bucketOf(int letters) {
    int b = 0;
    while (letters > bucketTop[b])
        ++b;
    return b;
}
// A bucket starts one above the limit before it: bucket 1 is "4–10", and the last is "1001+".
QString bucketName(int b) {
    const int low = b == 0 ? 1 : bucketTop[b - 1] + 1;
    return b + 1 == int(bucketTop.size()) ? QStringLiteral("%1+").arg(low)
                                          : QStringLiteral("%1–%2").arg(low).arg(bucketTop[b]);
}

// Tallies for one encoding and one bucket. The margins start at opposite infinities so that the
// first real one replaces both; if they are still infinite at the end, no margin was measured.
struct Cell {
    int n = 0;
    int oursWarns = 0; // warned, naming the sample's own code page when it is one to warn of
    int theirsWarns = 0;
    int oursWrong = 0; // warned of another code page than the sample's
    int theirsWrong = 0;
    double minMargin = INFINITY;
    double maxMargin = -INFINITY;
};

} // namespace

int main(int argc, char* argv[]) {
    const QString dir =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/games/fortunes/ru");
    const QStringList all = fortunes(dir);
    // Also keeps testOf from dividing by a list size of zero.
    if (all.isEmpty()) {
        std::fprintf(stderr, "no fortunes in %s: bash tools/setup.sh test installs fortunes-ru\n",
                     qPrintable(dir));
        return 1;
    }
    const std::vector<Sample> tests = samples(all);
    uchardet_t detector = uchardet_new();

    std::map<std::pair<int, int>, Cell> cells; // (encoding, bucket)
    std::map<QString, int> theirNames[encodings.size()];
    // By kind of sample: false alarms on Windows-1251, then KOI8-R and CP866 found; ours and
    // uchardet's each, and the samples.
    std::map<QString, std::array<int, 7>> byKind;
    int skipped = 0;
    QByteArray worstOurs;
    double worstMargin = -INFINITY;
    for (const Sample& sample : tests) {
        const QByteArray utf8 = sample.text.toUtf8();
        std::array<QByteArray, encodings.size()> bytes;
        bool convertible = true;
        // A sample must convert to all four encodings or it is dropped from all of them, so that
        // every encoding is judged on the same texts. An em dash, for one, exists in Windows-1251
        // but not in CP866.
        for (std::size_t e = 0; e < encodings.size() && convertible; ++e) {
            const auto converted = iconvFromUtf8(utf8, encodings[e]);
            convertible = converted.has_value();
            if (converted)
                bytes[e] = *converted;
        }
        if (!convertible) {
            ++skipped;
            continue;
        }
        const int bucket = bucketOf(russianLetters(sample.text));
        for (std::size_t e = 0; e < encodings.size(); ++e) {
            double margin = 0;
            const QString our = ours(bytes[e], &margin);
            QString named;
            const QString their = theirs(detector, bytes[e], &named);
            ++theirNames[e][named.isEmpty() ? QStringLiteral("(none)") : named];
            Cell& cell = cells[{int(e), bucket}];
            ++cell.n;
            // Relies on the order of encodings: from index 2 on come the code pages that deserve a
            // warning.
            const bool warnable = e >= 2;
            const QString own = QString::fromLatin1(encodings[e]);
            // For a warnable page a hit needs the right name; for the other two any warning
            // counts, as a false alarm.
            cell.oursWarns += warnable ? our == own : !our.isEmpty();
            cell.theirsWarns += warnable ? their == own : !their.isEmpty();
            cell.oursWrong += warnable && !our.isEmpty() && our != own;
            cell.theirsWrong += warnable && !their.isEmpty() && their != own;
            if (!std::isnan(margin)) {
                cell.minMargin = std::min(cell.minMargin, margin);
                cell.maxMargin = std::max(cell.maxMargin, margin);
            }
            auto& kind = byKind[sample.kind];
            if (e >= 1) {
                // Pairs of slots, ours then uchardet's: Windows-1251 uses 0 and 1, KOI8-R 2 and 3,
                // CP866 4 and 5. UTF-8 has no slot.
                kind[2 * (e - 1)] += e == 1 ? !our.isEmpty() : our == own;
                kind[2 * (e - 1) + 1] += e == 1 ? !their.isEmpty() : their == own;
            }
            // Counted at one encoding, so that a sample is not counted four times.
            kind[6] += e == 1;
            if (e == 1) {
                // A NaN margin compares false and so cannot become the worst.
                if (margin > worstMargin) {
                    worstMargin = margin;
                    worstOurs = utf8;
                }
            }
        }
    }

    std::printf("%lld fortunes; %zu samples, %d left out for a character one of the code pages "
                "lacks\n\n",
                qlonglong(all.size()), tests.size(), skipped);
    std::printf("Warnings given, by the Russian letters in a sample. For UTF-8 and Windows-1251 "
                "every warning is a false alarm;\nfor KOI8-R and CP866 a warning that names the "
                "right code page (another name in brackets).\n\n");
    std::printf("| written in | letters | samples | ours | uchardet | our margin, min | max |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: |\n");
    for (std::size_t e = 0; e < encodings.size(); ++e)
        for (std::size_t b = 0; b < bucketTop.size(); ++b) {
            const auto it = cells.find({int(e), int(b)});
            if (it == cells.end())
                continue;
            const Cell& c = it->second;
            // A cell exists once a sample was counted in it, so c.n is at least 1. For 3 of 40
            // with 2 wrong names this gives "3 (7.5 %) [2]".
            const auto share = [&](int k, int wrong) {
                QString s = QStringLiteral("%1 (%2 %)").arg(k).arg(100.0 * k / c.n, 0, 'f', 1);
                if (wrong)
                    s += QStringLiteral(" [%1]").arg(wrong);
                return s;
            };
            // Still infinite when every sample in the cell was valid UTF-8, as in the UTF-8 rows.
            const auto number = [](double v) {
                return std::isinf(v) ? QStringLiteral("—") : QString::number(v, 'f', 1);
            };
            std::printf("| %s | %s | %d | %s | %s | %s | %s |\n", encodings[e],
                        qPrintable(bucketName(int(b))), c.n,
                        qPrintable(share(c.oursWarns, c.oursWrong)),
                        qPrintable(share(c.theirsWarns, c.theirsWrong)),
                        qPrintable(number(c.minMargin)), qPrintable(number(c.maxMargin)));
        }

    std::printf(
        "\nBy kind of sample, ours / uchardet's:\n\n| kind | samples | false alarms on "
        "Windows-1251 | KOI8-R found | CP866 found |\n| --- | ---: | ---: | ---: | ---: |\n");
    for (const auto& [kind, c] : byKind)
        std::printf("| %s | %d | %d / %d | %d / %d | %d / %d |\n", qPrintable(kind), c[6], c[0],
                    c[1], c[2], c[3], c[4], c[5]);
    std::printf("\nOur largest margin on a Windows-1251 sample: %.1f (threshold %.1f), on: %s\n",
                worstMargin, CodePageGuess::threshold,
                qPrintable(QString::fromUtf8(worstOurs).left(120).simplified()));
    std::printf("\nWhat uchardet names, by the code page written in:\n");
    for (std::size_t e = 0; e < encodings.size(); ++e) {
        std::printf("  %s:", encodings[e]);
        for (const auto& [name, count] : theirNames[e])
            std::printf(" %s %d;", qPrintable(name), count);
        std::printf("\n");
    }

    // Speed over all fortunes KOI8-R can write, as one text.
    QByteArray koi8;
    // Fortunes are converted one at a time, so one that KOI8-R cannot write drops out alone.
    for (const QString& fortune : all)
        if (const auto bytes = iconvFromUtf8(fortune.toUtf8() + '\n', "KOI8-R"))
            koi8 += *bytes;
    const std::optional<QByteArray> whole = koi8;
    if (whole) {
        using Clock = std::chrono::steady_clock;
        const double mib = double(whole->size()) / (1 << 20);
        auto start = Clock::now();
        // Times the guess by itself, without the UTF-8 test that ours() makes first; the verdict
        // is taken later, outside the timing.
        CodePageGuess guess;
        guess.feed(*whole);
        const double oursMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        start = Clock::now();
        QString named;
        theirs(detector, *whole, &named);
        const double theirsMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("\nAll fortunes as one KOI8-R text, %.2f MiB: ours %.1f ms (%s), uchardet %.1f "
                    "ms (%s)\n",
                    mib, oursMs, check::codePageName(guess.verdict()), theirsMs, qPrintable(named));
    }
    uchardet_delete(detector);
    return 0;
}
