// SPDX-License-Identifier: GPL-3.0-or-later
// The names and the reading of names alike on every platform; the file system's own calls
// are in files_posix.cpp and files_windows.cpp.
#include "platform/files.h"

#include "platform/windows1251.h"

#include <QStringList>

namespace platform {

namespace {

// The length of the valid UTF-8 sequence at bytes[i] and its code point; 0 where there is none
// (a stray byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
int utf8Sequence(const QByteArray& bytes, qsizetype i, char32_t& code) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    // The smallest code point that needs this length; a lower result is an overlong form. C0 AF
    // decodes to 0x2F, below 0x80, and is refused.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which reads the following bytes without looking at the size.
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Gives name's text between kept bytes to text and each kept byte to byte, in order.
template <typename Text, typename Byte>
void forEachPart(const QString& name, Text text, Byte byte) {
    // from is the start of the text not yet handed over. Two kept bytes side by side give text an
    // empty view between them, so both callbacks must accept that.
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (const auto kept = keptByte(name, i)) {
            text(QStringView(name).sliced(from, i - from));
            byte(*kept);
            from = i + 1;
        }
    }
    text(QStringView(name).sliced(from));
}

} // namespace

QString fromDisk(const QByteArray& name) {
    QString text = QString::fromUtf8(name);
    // U+FFFD may truly stand in the name. Only when encoding back gives other bytes was something
    // lost, and the slower reading below is needed.
    if (!text.contains(QChar::ReplacementCharacter) || text.toUtf8() == name)
        return text;
    text.clear();
    text.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        char32_t code = lead;
        const int length = lead < 0x80 ? 1 : utf8Sequence(name, i, code);
        if (length == 0) {
            // ASCII bytes have length 1 above, so lead is at least 0x80 here and the code falls in
            // U+DC80 to U+DCFF, the range keptByte recognises: F2 becomes U+DCF2. Moving on by one
            // byte lets a valid sequence start right after a stray one.
            text.append(QChar(char16_t(0xDC00 + lead)));
            ++i;
        } else {
            for (const char16_t unit : QChar::fromUcs4(code))
                if (unit)
                    text.append(QChar(unit));
            i += length;
        }
    }
    return text;
}

std::optional<unsigned char> keptByte(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    // A low surrogate after a high one is half of a real character: U+1F480 is D83D DC80, and its
    // second unit is no kept byte. The caller keeps i within name.
    if (c < 0xDC80 || c > 0xDCFF || (i > 0 && name[i - 1].isHighSurrogate()))
        return std::nullopt;
    return static_cast<unsigned char>(c - 0xDC00);
}

bool keepsBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (keptByte(name, i))
            return true;
    return false;
}

// Kept bytes go round toUtf8(), which cannot encode a lone surrogate and would lose them; the text
// between them is encoded as usual. This undoes fromDisk.
QByteArray toDisk(const QString& name) {
    QByteArray bytes;
    forEachPart(
        name, [&](QStringView text) { bytes += text.toUtf8(); },
        [&](unsigned char byte) { bytes += char(byte); });
    return bytes;
}

QString readableName(const QString& name) {
    QString shown;
    forEachPart(
        name, [&](QStringView text) { shown += text; },
        [&](unsigned char byte) {
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper();
        });
    return shown;
}

QString windowsComponent(const QString& component) {
    // Without this both would be trimmed to nothing, and a path would lose its step to the parent
    // folder.
    if (component == QLatin1String(".") || component == QLatin1String(".."))
        return component;
    qsizetype end = component.size();
    while (end > 0 &&
           (component[end - 1] == QLatin1Char(' ') || component[end - 1] == QLatin1Char('.')))
        --end;
    return component.left(end);
}

QString codePageTitle(CodePage codePage) {
    return codePage == CodePage::Cp866 ? QStringLiteral("CP866") : QStringLiteral("Windows-1251");
}

QString fromCodePage(CodePage codePage, const QString& name) {
    // Back to the raw bytes first, since in a code page even a run that happens to be valid UTF-8
    // has to be read byte by byte.
    const QByteArray bytes = toDisk(name);
    return codePage == CodePage::Cp866 ? fromCp866(bytes) : fromWindows1251(bytes);
}

std::optional<CodePageName> codePageName(const QString& path, const QStringList& components) {
    QStringList written;
    // lookUpPath skips empty components too; left in, they would shift the pairing with the path's
    // parts.
    for (const QString& component : components)
        if (!component.isEmpty())
            written.append(component);
    const QStringList found = path.split(QLatin1Char('/'));
    if (found.size() < written.size())
        return std::nullopt;
    // The two lists are aligned at their ends, as path begins with the folder searched: for
    // "pics/a/b.jpg" and two components, first is 1, so "a" is compared first.
    const qsizetype first = found.size() - written.size();
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QString& name = found[first + i];
        if (!keepsBytes(name))
            continue;
        const QString asWritten = written[i].toCaseFolded();
        const QString asWindows = windowsComponent(written[i]).toCaseFolded();
        // CP866 goes first, in the order the POSIX folder listing uses, so a name that fits both
        // readings is reported as CP866.
        for (const CodePage codePage : {CodePage::Cp866, CodePage::Windows1251}) {
            const QString read = fromCodePage(codePage, name).toCaseFolded();
            // Counted from the end: with two components, a match on the first gives 1.
            if (read == asWritten || read == asWindows)
                return CodePageName{codePage, written.size() - 1 - i};
        }
    }
    return std::nullopt;
}

} // namespace platform
