// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/visible.h"

#include "platform/files.h"

#include <algorithm>

namespace check {

// The second range takes in DEL, 0x7F, together with the C1 controls from 0x80.
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F);
}

QString visibleControls(const QString& text, LineBreaks lineBreaks) {
    const auto asSign = [&](QChar c) {
        const char16_t u = c.unicode();
        return isControl(c) && !(lineBreaks == LineBreaks::Kept && (u == u'\r' || u == u'\n'));
    };
    // Text without such characters, the usual case, is not rebuilt character by character. Both
    // ways end in readableName().
    if (std::none_of(text.cbegin(), text.cend(), asSign))
        return platform::readableName(text);
    QString shown;
    shown.reserve(text.size() + 8);
    // Flipping bit 0x40 turns a C0 control into the character its sign is written with: CR, 0x0D,
    // becomes 0x4D and shows as "^M".
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!asSign(c))
            shown.append(c);
        else if (u <= 0x7F)
            shown.append(QLatin1Char('^')).append(QLatin1Char(char(u ^ 0x40)));
        else
            shown.append(QStringLiteral("<U+%1>").arg(int(u), 4, 16, QLatin1Char('0')).toUpper());
    }
    return platform::readableName(shown);
}

} // namespace check
