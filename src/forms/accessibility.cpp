// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace forms {

namespace {

// A plain top-level widget, not a dialog, a box or a control of Qt's, which Qt describes
// itself.
QAccessibleInterface* frameFactory(const QString&, QObject* object) {
    if (!object || object->metaObject() != &QWidget::staticMetaObject)
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow())
        return nullptr;
    // A window's name is its title.
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void exposeWindowsAsFrames() {
    static const bool installed = [] {
        QAccessible::installFactory(frameFactory);
        return true;
    }();
    (void)installed;
}

} // namespace forms
