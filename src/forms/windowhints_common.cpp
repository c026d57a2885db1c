// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/windowhints_common.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace forms {

namespace {

// An event filter on the window itself, which is its parent and so deletes it.
class FixedSizeKeeper : public QObject {
public:
    FixedSizeKeeper(QWidget* window, void (*shown)(QWidget*)) : QObject(window), m_shown(shown) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && m_shown)
            m_shown(static_cast<QWidget*>(watched));
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            const Qt::WindowStates states = window->windowState();
            constexpr Qt::WindowStates taken = Qt::WindowMaximized | Qt::WindowFullScreen;
            // Setting the state sends another WindowStateChange through this filter; by then
            // neither bit is set, so it ends there. Other bits stay: minimized and maximized
            // becomes minimized.
            if (states & taken)
                window->setWindowState(states & ~taken);
        }
        // The window still handles both events itself.
        return false;
    }

private:
    // Null when nothing is to run on showing; called again at each Show.
    void (*m_shown)(QWidget*);
};

} // namespace

void takeBackMaximizing(QWidget* window, void (*shown)(QWidget*)) {
    window->installEventFilter(new FixedSizeKeeper(window, shown));
}

} // namespace forms
