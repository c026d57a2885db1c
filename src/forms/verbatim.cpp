// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/verbatim.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>

namespace forms {

namespace {

// Puts text on buttons, labels, message boxes and title bars so that Qt shows it literally. Each
// setter passes its text through one character filter and also escapes or switches off what its
// kind of widget would interpret. The title's escape is reversed when the title is read back.
const QLatin1String mark("[*]");
const QLatin1String doubledMark("[*][*]");

} // namespace

// Drops U+009C and U+FFFC and turns each line or paragraph separator into a space: "a", U+2028,
// "b" gives "a b".
QString verbatim(const QString& text) {
    const auto plain = [](QChar c) {
        const char16_t u = c.unicode();
        return u != 0x009C && u != 0xFFFC && u != 0x2028 && u != 0x2029;
    };
    if (std::all_of(text.cbegin(), text.cend(), plain))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (plain(c))
            shown.append(c);
        else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            shown.append(QLatin1Char(' '));
    }
    return shown;
}

void setVerbatimText(QAbstractButton& button, const QString& text) {
    QString escaped = verbatim(text);
    // A lone "&" would mark a shortcut key and vanish, so "Q&A" is set as "Q&&A".
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    button.setText(escaped);
}

void setVerbatimText(QLabel& label, const QString& text) {
    // The default format guesses, and would render text that looks like HTML as markup.
    label.setTextFormat(Qt::PlainText);
    label.setText(verbatim(text));
}

void setVerbatimText(QMessageBox& box, const QString& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(verbatim(text));
}

// Qt shows "[*][*]" as "[*]"; "[*]" never overlaps itself, so doubling each is undone by
// halving each pair from the left.
void setVerbatimTitle(QWidget& window, const QString& title) {
    QString escaped = verbatim(title);
    escaped.replace(mark, doubledMark);
    window.setWindowTitle(escaped);
}

// Undoes only the doubling; characters that verbatim() dropped or replaced do not come back.
QString shownTitle(const QWidget& window) {
    QString title = window.windowTitle();
    title.replace(doubledMark, mark);
    return title;
}

} // namespace forms
