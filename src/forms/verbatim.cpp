// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/verbatim.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

namespace forms {

namespace {

const QLatin1String mark("[*]");
const QLatin1String doubledMark("[*][*]");

} // namespace

void setVerbatimText(QAbstractButton& button, const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    button.setText(escaped);
}

void setVerbatimText(QLabel& label, const QString& text) {
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
}

void setVerbatimText(QMessageBox& box, const QString& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
}

// Qt shows "[*][*]" as "[*]"; "[*]" never overlaps itself, so doubling each is undone by
// halving each pair from the left.
void setVerbatimTitle(QWidget& window, const QString& title) {
    QString escaped = title;
    escaped.replace(mark, doubledMark);
    window.setWindowTitle(escaped);
}

QString shownTitle(const QWidget& window) {
    QString title = window.windowTitle();
    title.replace(doubledMark, mark);
    return title;
}

} // namespace forms
