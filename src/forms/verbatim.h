// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text from a test file, and every file name, reaches the screen as written. Qt reads
// some characters as its own in some places: "&" in a button's text marks a shortcut key,
// "[*]" in a window title its "document modified" mark, and a label or a message box takes
// a text that looks like HTML for HTML. Each text goes to Qt through these, and says there
// only itself. A QPainter's drawText is as written already, as long as it is given no
// mnemonic flag and its text has been through verbatim().

#include <QString>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QWidget;

namespace forms {

// text as Qt draws and tells it whole, for every place a text goes: U+009C, after which Qt
// draws nothing (it takes it to end the first of a text's length variants), and U+FFFC, which
// it draws as nothing and a screen reader takes for an embedded object, are left out; the
// line and paragraph separators, where Qt breaks a line that has room for one, or glues the
// words, are spaces. "Ответ\u009Cхвост" shows as "Ответхвост", "Ответ\u2028хвост" as
// "Ответ хвост".
QString verbatim(const QString& text);

// "R&D" shows as R&D, with no Alt+D.
void setVerbatimText(QAbstractButton& button, const QString& text);
void setVerbatimText(QLabel& label, const QString& text);
void setVerbatimText(QMessageBox& box, const QString& text);
void setVerbatimTitle(QWidget& window, const QString& title);
// The title that window shows, as setVerbatimTitle was given it; for a title bar of our own.
QString shownTitle(const QWidget& window);

} // namespace forms
