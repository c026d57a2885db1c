// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which 8-bit Cyrillic code page a file that is not UTF-8 was saved in, judged by how much
// each reading of its bytes looks like Russian text: letter frequencies and the case of
// letters within words. The program reads every such file as Windows-1251, so a file saved
// as KOI8-R shows «рТПЧЕТЛБ» for «Проверка», and one saved as CP866 «ЏаЁўҐа».
// It does not look at UTF-8 files, which the program recognises by themselves.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace check {

enum class CodePage { Windows1251, Koi8r, Cp866 };
inline constexpr int codePages = 3;

// The name iconv and Qt know the code page by.
const char* codePageName(CodePage page);
// bytes read as page.
QString decodeAs(QByteArrayView bytes, CodePage page);

// Fed a file's bytes in order, in pieces of any size.
class CodePageGuess {
public:
    void feed(QByteArrayView bytes);

    // Windows-1251, unless another reading is more likely by far.
    CodePage verdict() const;
    // How much more likely the best other reading is than Windows-1251's: the natural
    // logarithm of their likelihoods' ratio; negative when Windows-1251 reads best.
    double margin() const;
    // The first line that holds a byte above 127, counting from 1; 0 when none does.
    int firstLine() const { return m_firstLine; }
    // That line's bytes, up to 160 of them.
    QByteArray sampleLine() const { return m_sampled ? m_sample : m_current; }
    // The Russian letters seen in the Windows-1251 reading.
    int letters() const { return m_letters; }

    // A margin this large is not reached by Windows-1251 files of Russian text, however
    // short (the measurements in docs/benchmarks.md).
    static constexpr double threshold = 30.0;

private:
    // The case of the letters of the word being read.
    struct Word {
        int letters = 0;
        bool firstUpper = false;
        bool laterUpper = false;
        bool laterLower = false;
        void add(bool upper);
        double logProbability() const;
    };
    struct Reading {
        double logLikelihood = 0;
        Word word;
    };
    static void endWord(Reading& reading);
    double logLikelihood(int page) const;

    std::array<Reading, codePages> m_readings;
    int m_line = 1;
    bool m_afterCr = false;
    // The line being read, while the sample is not complete.
    QByteArray m_current;
    bool m_sampled = false;
    QByteArray m_sample;
    int m_firstLine = 0;
    int m_letters = 0;
};

} // namespace check
