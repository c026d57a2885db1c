// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/windowframe.h"

#include "forms/fonts.h"
#include "forms/verbatim.h"
#include "forms/windowhints.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace forms {

namespace {

// As high as Qt's own Wayland title bar.
constexpr int titleBarHeight = 30;
constexpr int iconSize = 16;
// The icon sits this far from the left edge; the close box keeps half of it, 3 pixels, from the
// right edge.
constexpr int margin = 6;

// A cross in the title bar's text colour, so that it shows under dark themes too.
class CloseBox : public QAbstractButton {
public:
    explicit CloseBox(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("CloseBox"));
        setAccessibleName(QStringLiteral("Закрыть"));
        // A click here leaves keyboard focus where it was, in the client's controls.
        setFocusPolicy(Qt::NoFocus);
        // Has Qt repaint the button as the pointer enters and leaves, which the highlight in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QColor hover = palette().color(QPalette::WindowText);
            hover.setAlphaF(isDown() ? 0.25 : 0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawEllipse(rect());
        }
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
        // Insetting the 24-pixel box by 8 on each side leaves an 8 by 8 cross in its middle.
        const QRectF cross = QRectF(rect()).adjusted(8, 8, -8, -8);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.bottomLeft(), cross.topRight());
    }
};

// Paints the icon and caption of the frame it lies in, reading both afresh at each paint, so
// whoever changes them must call update(). Closing goes to the frame and moving to the compositor.
class TitleBar : public QWidget {
public:
    explicit TitleBar(QWidget* frame) : QWidget(frame), m_closeBox(new CloseBox(this)) {
        setObjectName(QStringLiteral("TitleBar"));
        setAutoFillBackground(true);
        // Closing the frame, not the client, sends the click through Frame::closeEvent, the same
        // path as a close request from the compositor.
        QObject::connect(m_closeBox, &QAbstractButton::clicked, frame, [frame] { frame->close(); });
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_closeBox->move(width() - m_closeBox->width() - margin / 2,
                         (height() - m_closeBox->height()) / 2);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QWidget* frame = window();
        const QIcon icon = frame->windowIcon();
        if (!icon.isNull())
            icon.paint(&painter, margin, (height() - iconSize) / 2, iconSize, iconSize);
        QFont font = desktopFont();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        // Centred on the bar, clear of the icon and the close box on either side.
        const int side = m_closeBox->width() + margin;
        // With a 24-pixel close box each side gives up 30 pixels, so a bar 400 wide leaves 340 for
        // the caption, which is elided beyond that. Equal insets keep it centred on the whole bar.
        const QRect text = rect().adjusted(side, 0, -side, 0);
        painter.drawText(
            text, Qt::AlignCenter,
            painter.fontMetrics().elidedText(shownTitle(*frame), Qt::ElideRight, text.width()));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // The window handle is null until the native window exists. The compositor carries out the
        // move, since a Wayland client can't position its own window.
        if (event->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }

    // A title bar's double click maximizes elsewhere; this window has no other size.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    CloseBox* m_closeBox;
};

// Owns the client as its child widget and passes size changes on only as a new position: the
// client is moved, never resized.
class Frame : public QWidget {
public:
    // The client's window flags are copied here, before setParent below replaces them with those
    // of a plain child.
    Frame(QWidget* client, bool titleBar)
        : QWidget(nullptr, client->windowFlags()), m_client(client),
          m_bar(titleBar ? new TitleBar(this) : nullptr) {
        setObjectName(client->objectName() + QStringLiteral("Frame"));
        // Changing the parent hides a widget, hence the show() that follows; the client then
        // appears together with the frame.
        client->setParent(this, Qt::Widget);
        client->show();
        // The size the compositor picks for a normal window; no larger size is offered.
        const QSize size = client->size() + QSize(0, m_bar ? titleBarHeight : 0);
        setMinimumSize(size);
        resize(size);
        setWindowTitle(client->windowTitle());
        setWindowIcon(client->windowIcon());
        // The title is passed on as Qt stores it, with "[*]" still doubled; shownTitle undoes that
        // when the bar paints.
        QObject::connect(client, &QWidget::windowTitleChanged, this, [this](const QString& title) {
            setWindowTitle(title);
            if (m_bar)
                m_bar->update();
        });
        QObject::connect(client, &QWidget::windowIconChanged, this, [this](const QIcon& icon) {
            setWindowIcon(icon);
            if (m_bar)
                m_bar->update();
        });
    }

protected:
    // The client's own close handling decides; the frame closes once the client has.
    void closeEvent(QCloseEvent* event) override {
        // A client that is gone or already hidden is not asked again. isHidden() is true only for
        // a client hidden itself, not for one whose frame isn't shown.
        event->setAccepted(!m_client || m_client->isHidden() || m_client->close());
    }

    void resizeEvent(QResizeEvent*) override { arrange(); }

    void changeEvent(QEvent* event) override {
        // Entering or leaving full screen toggles the bar, so the layout is redone even if no
        // resize comes with it.
        if (event->type() == QEvent::WindowStateChange)
            arrange();
        QWidget::changeEvent(event);
    }

private:
    // The title bar across the top, unless full screen, and the client centred below it.
    void arrange() {
        // For example, a frame of 800 by 630 with a bar leaves an area of 800 by 600 from y = 30,
        // and a client of 640 by 480 goes to (80, 90).
        QRect area = rect();
        if (m_bar) {
            const bool shown = !isFullScreen();
            m_bar->setVisible(shown);
            if (shown) {
                m_bar->setGeometry(0, 0, width(), titleBarHeight);
                area.setTop(titleBarHeight);
            }
        }
        if (m_client)
            m_client->move(area.x() + (area.width() - m_client->width()) / 2,
                           area.y() + (area.height() - m_client->height()) / 2);
    }

    // Becomes null if the client is destroyed before the frame, which closeEvent and arrange check
    // for.
    QPointer<QWidget> m_client;
    TitleBar* m_bar;
};

} // namespace

// The frame is returned unshown, and deleting it deletes the client too, unless the client was
// destroyed first.
std::unique_ptr<QWidget> frameWindow(QWidget* client, bool titleBar) {
    return std::make_unique<Frame>(client, titleBar);
}

} // namespace forms
