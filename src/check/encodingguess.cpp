// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/encodingguess.h"

#include "platform/windows1251.h"

#include <cmath>

namespace check {

namespace {

// Russian letters per thousand, а to я, then ё: the usual frequencies of Russian prose.
constexpr std::array<double, 33> perMille = {80.1, 15.9, 45.4, 17.0, 29.8, 84.5,  9.4,  16.5, 73.5,
                                             12.1, 34.9, 44.0, 32.1, 67.0, 109.7, 28.1, 47.3, 54.7,
                                             62.6, 26.2, 2.6,  9.7,  4.8,  14.4,  7.3,  3.6,  0.4,
                                             19.0, 17.4, 3.2,  6.4,  20.1, 0.4};

// Of the bytes above 127 in Russian text, how many are letters, how many the punctuation
// that Russian typing uses, and how many anything else (box drawing, other alphabets).
constexpr double letterShare = 0.97;
constexpr double punctuationShare = 0.029;
constexpr double otherShare = 0.001;
const QString punctuation = QStringLiteral("«»—–…№“”„‘’\u00A0°·•§±©");

// How words are written: in small letters, Capitalised, in capitals; a capital after a small
// letter inside a word is rare, and it is what a capital letter of KOI8-R read as Windows-1251
// looks like (КОИ «Привет» is «пРЙЧЕФ»).
constexpr double lowerWord = 0.7;
constexpr double capitalisedWord = 0.2;
constexpr double capitalsWord = 0.1;
constexpr double mixedWord = 0.001;

constexpr qsizetype sampleLength = 160;

struct ByteReading {
    double logProbability = 0;
    // 0 for no Russian letter, 1 for a small one, 2 for a capital.
    int letter = 0;
};

using Table = std::array<ByteReading, 128>;

Table makeTable(CodePage page) {
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(static_cast<char>(b));
    const QString chars = decodeAs(high, page);
    int punctuationCount = 0;
    for (const QChar c : chars)
        punctuationCount += punctuation.contains(c) ? 1 : 0;
    const int otherCount = 128 - 66 - punctuationCount;

    Table table;
    for (int i = 0; i < 128 && i < chars.size(); ++i) {
        const QChar c = chars[i];
        const QChar lower = c.toLower();
        int index = -1;
        if (lower >= QChar(0x0430) && lower <= QChar(0x044F))
            index = lower.unicode() - 0x0430;
        else if (lower == QChar(0x0451))
            index = 32;
        if (index >= 0) {
            table[i].letter = c.isUpper() ? 2 : 1;
            table[i].logProbability = std::log(letterShare * perMille[index] / 1000.0);
        } else if (punctuation.contains(c)) {
            table[i].logProbability = std::log(punctuationShare / punctuationCount);
        } else {
            table[i].logProbability = std::log(otherShare / otherCount);
        }
    }
    return table;
}

const std::array<Table, codePages>& tables() {
    static const std::array<Table, codePages> all = {
        makeTable(CodePage::Windows1251), makeTable(CodePage::Koi8r), makeTable(CodePage::Cp866)};
    return all;
}

} // namespace

const char* codePageName(CodePage page) {
    switch (page) {
    case CodePage::Koi8r:
        return "KOI8-R";
    case CodePage::Cp866:
        return "CP866";
    case CodePage::Windows1251:
        break;
    }
    return "WINDOWS-1251";
}

QString decodeAs(QByteArrayView bytes, CodePage page) {
    switch (page) {
    case CodePage::Koi8r:
        return platform::fromKoi8r(bytes);
    case CodePage::Cp866:
        return platform::fromCp866(bytes);
    case CodePage::Windows1251:
        break;
    }
    // Windows-1251 as the program reads it.
    return platform::fromWindows1251(bytes);
}

void CodePageGuess::feed(QByteArrayView bytes) {
    const auto& all = tables();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!m_sampled) {
            const bool lineEnd = byte == '\r' || byte == '\n';
            if (!lineEnd && m_current.size() < sampleLength)
                m_current.append(c);
            if (m_firstLine > 0 && (lineEnd || m_current.size() >= sampleLength)) {
                m_sample = m_current;
                m_sampled = true;
                m_current = {};
            } else if (lineEnd) {
                m_current.clear();
            }
        }
        if (byte < 0x80) {
            // CR LF, a lone LF and a lone CR each end a line, as for the line source.
            if (byte == '\r' || (byte == '\n' && !m_afterCr))
                ++m_line;
            m_afterCr = byte == '\r';
            for (Reading& reading : m_readings)
                endWord(reading);
            continue;
        }
        m_afterCr = false;
        if (m_firstLine == 0)
            m_firstLine = m_line;
        for (int page = 0; page < codePages; ++page) {
            const ByteReading& read = all[page][byte - 0x80];
            Reading& reading = m_readings[page];
            reading.logLikelihood += read.logProbability;
            if (read.letter == 0) {
                endWord(reading);
                continue;
            }
            reading.word.add(read.letter == 2);
            if (page == 0)
                ++m_letters;
        }
    }
}

void CodePageGuess::Word::add(bool upper) {
    if (letters == 0)
        firstUpper = upper;
    else if (upper)
        laterUpper = true;
    else
        laterLower = true;
    ++letters;
}

double CodePageGuess::Word::logProbability() const {
    if (letters == 0)
        return 0;
    double p;
    if (!firstUpper)
        p = laterUpper ? mixedWord : lowerWord;
    else if (laterUpper)
        p = laterLower ? mixedWord : capitalsWord;
    else
        p = letters == 1 ? capitalisedWord + capitalsWord : capitalisedWord;
    return std::log(p);
}

void CodePageGuess::endWord(Reading& reading) {
    reading.logLikelihood += reading.word.logProbability();
    reading.word = {};
}

double CodePageGuess::logLikelihood(int page) const {
    return m_readings[page].logLikelihood + m_readings[page].word.logProbability();
}

double CodePageGuess::margin() const {
    return std::max(logLikelihood(1), logLikelihood(2)) - logLikelihood(0);
}

CodePage CodePageGuess::verdict() const {
    if (margin() < threshold)
        return CodePage::Windows1251;
    return logLikelihood(1) >= logLikelihood(2) ? CodePage::Koi8r : CodePage::Cp866;
}

} // namespace check
