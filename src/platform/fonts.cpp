/*
 * Builds a QFont from a family name, size and style, putting an installed substitute in place of a
 * listed family that is missing.
 */
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QHash>

namespace platform {

namespace {

QString installedFamily(const QString& family) {
    static const QHash<QString, QStringList> substitutes = {
        {QStringLiteral("Times New Roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("MS Sans Serif"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
    };
    // Answers last for the whole run, failures included, so the font database is searched once for
    // a family and fonts installed later go unnoticed.
    static QHash<QString, QString> resolved;
    if (const auto it = resolved.constFind(family); it != resolved.cend())
        return *it;
    // Stays as asked when no substitute is listed or installed; Qt then does its own matching.
    QString chosen = family;
    if (!QFontDatabase::hasFamily(family))
        for (const QString& substitute : substitutes.value(family))
            if (QFontDatabase::hasFamily(substitute)) {
                chosen = substitute;
                break;
            }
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

} // namespace platform
