// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text from a test file, and every file name, reaches the screen as written. Qt reads
// some characters as its own in some places: "&" in a button's text marks a shortcut key,
// "[*]" in a window title its "document modified" mark, and a label or a message box takes
// a text that looks like HTML for HTML. Each text goes to Qt through these, and says there
// only itself. A QPainter's drawText is as written already, as long as it is given no
// mnemonic flag.

#include <QString>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QWidget;

namespace forms {

// "R&D" shows as R&D, with no Alt+D.
void setVerbatimText(QAbstractButton& button, const QString& text);
void setVerbatimText(QLabel& label, const QString& text);
void setVerbatimText(QMessageBox& box, const QString& text);
void setVerbatimTitle(QWidget& window, const QString& title);
// The title that window shows, as setVerbatimTitle was given it; for a title bar of our own.
QString shownTitle(const QWidget& window);

} // namespace forms
