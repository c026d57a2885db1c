// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>

namespace forms {

namespace {

// Turns a requested font into one the system can show: the family is swapped for an installed
// substitute when missing, and each answer is remembered by the requested name, so later calls
// skip the search.
QString installedFamily(const QString& family) {
    static const QHash<QString, QStringList> substitutes = {
        {QStringLiteral("Times New Roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("MS Sans Serif"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
    };
    static QHash<QString, QString> resolved;
    if (const auto it = resolved.constFind(family); it != resolved.cend())
        return *it;
    // The installed families as listed; hasFamily() would run fontconfig's alias
    // substitution for each name, which costs more than all the rest of the start-up.
    static const QStringList families = QFontDatabase::families();
    const auto installed = [](const QString& name) {
        return families.contains(name, Qt::CaseInsensitive);
    };
    // The name asked for stands if no substitute is installed or none is listed, leaving the match
    // to Qt. With "MS Sans Serif" and Liberation Sans both missing, DejaVu Sans is chosen if
    // installed.
    QString chosen = family;
    if (!installed(family))
        for (const QString& substitute : substitutes.value(family))
            if (installed(substitute)) {
                chosen = substitute;
                break;
            }
    // Unchanged names are stored too, so a family without a substitute is also searched for once.
    resolved.insert(family, chosen);
    return chosen;
}

} // namespace

QFont resolveFont(const Font& font) {
    QFont result(installedFamily(font.family));
    result.setPointSizeF(font.pointSize);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

QFont desktopFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

void useAsApplicationFont(const Font& font) {
    QApplication::setFont(resolveFont(font));
    // Must follow the general call, which clears fonts set per class.
    QApplication::setFont(desktopFont(), "QMessageBox");
}

} // namespace forms
