// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/controls.h"

#include "forms/accessibility.h"
#include "forms/fatalreport.h"
#include "forms/fonts.h"
#include "forms/palette.h"
#include "forms/verbatim.h"
#include "forms/windowframe.h"
#include "forms/windowhints.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>

#include <cmath>
#include <map>

namespace forms {

// The top-level widget; it turns the close box and the window's keys into the program's
// own handlers.
class Window::Widget : public QWidget {
public:
    Widget() : QWidget(nullptr, windowFlags()) {}

    std::function<void()> closeBox;
    std::map<int, std::function<void()>> keys;

protected:
    // A key reaches the window when the focused control has not used it, and only after the
    // accessibility bridge has offered it to a screen reader, which may keep its own
    // commands (the keypad, its modifier with a digit). A shortcut would take it before both.
    void keyPressEvent(QKeyEvent* event) override {
        const auto key = keys.find(event->keyCombination().toCombined());
        if (key == keys.end()) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        if (!event->isAutoRepeat())
            dispatch(key->second);
    }

    void closeEvent(QCloseEvent* event) override {
        if (!m_unloading && closeBox) {
            event->ignore();
            dispatch(closeBox);
            return;
        }
        QWidget::closeEvent(event);
    }

private:
    friend class Window;
    static Qt::WindowFlags windowFlags() {
        // A fixed single border: a title and a close box, no minimize or maximize button.
        return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    }
    bool m_unloading = false;
};

// Every key and button press in the window, seen before the control it goes to and after the
// accessibility bridge has offered the keys to a screen reader. Under the GNOME and GTK
// themes a focused button or answer takes Enter as its own press; here Enter is the default
// button's wherever the focus is.
class Window::Input : public QObject {
public:
    explicit Input(QObject* parent) : QObject(parent) { m_clock.start(); }

    CommandButton* defaultButton = nullptr;
    std::map<const QObject*, CommandButton*> buttons;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!defaultButton || !isEnter(key->keyCombination())) {
                if (!key->isAutoRepeat())
                    notePress(nullptr);
                return false;
            }
            // Enter held down presses once.
            if (!key->isAutoRepeat() && takesPress(defaultButton))
                defaultButton->click();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto button = buttons.find(watched);
            if (button == buttons.end() ||
                static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
                notePress(nullptr);
                return false;
            }
            return !takesPress(button->second);
        }
        default:
            return false;
        }
    }

private:
    static bool isEnter(QKeyCombination key) {
        return key == QKeyCombination(Qt::Key_Return) || key == QKeyCombination(Qt::Key_Enter) ||
               key == (Qt::KeypadModifier | Qt::Key_Enter);
    }

    // A second press of a button within the desktop's double-click interval, with no other
    // key or click between, is the end of a double click or of a quick double Enter: it is
    // not taken, so that a screen that the first press showed stays. A later press is.
    bool takesPress(CommandButton* button) {
        if (!button->visible() || !button->enabled()) {
            notePress(nullptr);
            return false;
        }
        const bool second = button == m_lastPressed &&
                            m_clock.elapsed() - m_lastPressTime <
                                QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (!second)
            notePress(button);
        return !second;
    }

    void notePress(const CommandButton* button) {
        m_lastPressed = button;
        m_lastPressTime = m_clock.elapsed();
    }

    QElapsedTimer m_clock;
    const CommandButton* m_lastPressed = nullptr;
    qint64 m_lastPressTime = 0;
};

namespace {

// An answer row takes a click anywhere on it, not only on its circle and text.
class RowRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    // Qt makes a group of radio buttons one Tab stop, left on the answer focused last even
    // when that one is hidden later; our tab order has every answer as a stop.
    void focusInEvent(QFocusEvent* event) override {
        QRadioButton::focusInEvent(event);
        if (QButtonGroup* buttons = group())
            for (QAbstractButton* button : buttons->buttons())
                button->setFocusPolicy(Qt::FocusPolicy(button->focusPolicy() | Qt::TabFocus));
    }
};

} // namespace

// Control

Control::Control(Window& window, QWidget* widget, const QString& name)
    : m_window(window), m_widget(widget) {
    m_widget->setObjectName(name);
    watchInput(m_widget);
}

void Control::watchInput(QWidget* widget) { widget->installEventFilter(m_window.m_input); }

Control::~Control() = default;

int Control::left() const { return m_window.toUnits(m_widget->x()); }
int Control::top() const { return m_window.toUnits(m_widget->y()); }
int Control::width() const { return m_window.toUnits(m_widget->width()); }
int Control::height() const { return m_window.toUnits(m_widget->height()); }

void Control::setTop(int top) { m_widget->move(m_widget->x(), m_window.toPixels(top)); }

void Control::setWidth(int width) {
    m_widget->resize(std::max(0, m_window.toPixels(width)), m_widget->height());
    resized();
}

void Control::setHeight(int height) {
    m_widget->resize(m_widget->width(), std::max(0, m_window.toPixels(height)));
    resized();
}

void Control::move(int left, int top, int width, int height) {
    m_widget->setGeometry(m_window.toPixels(left), m_window.toPixels(top),
                          std::max(0, m_window.toPixels(width)),
                          std::max(0, m_window.toPixels(height)));
    resized();
}

bool Control::visible() const { return !m_widget->isHidden(); }
void Control::setVisible(bool visible) { m_widget->setVisible(visible); }
bool Control::enabled() const { return m_widget->isEnabled(); }
void Control::setEnabled(bool enabled) { m_widget->setEnabled(enabled); }
bool Control::hasFocus() const { return m_widget->hasFocus(); }
void Control::setFocus() { m_widget->setFocus(Qt::OtherFocusReason); }

void Control::setAccessibleName(const QString& name) {
    m_widget->setAccessibleName(verbatim(name));
}

void Control::setAccessibleDescription(const QString& description) {
    m_widget->setAccessibleDescription(verbatim(description));
}

void Control::setFont(const Font& font) { m_widget->setFont(resolveFont(font)); }

void Control::setBackColor(const QColor& color) {
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    m_widget->setPalette(palette);
    m_widget->setAutoFillBackground(true);
    keepTextReadable(m_widget, TextColor::Text);
}

// Label

Label::Label(Window& window, const QString& name)
    : Control(window, new QLabel(window.widget()), name), m_label(static_cast<QLabel*>(m_widget)) {
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The program gives the text the focus, for a screen reader to read it, but it is neither
    // a Tab stop nor taken by a click: a label that can take the focus lays its text out as a
    // document, whose first layout would delay the first frame by about a millisecond.
    m_label->setFocusPolicy(Qt::NoFocus);
}

QString Label::caption() const { return m_caption; }

void Label::setCaption(const QString& caption) {
    m_caption = caption;
    // Qt draws a tab in a label as a tab stop; a test's text shows it as a space everywhere,
    // as it does in the answers.
    QString shown = caption;
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    setVerbatimText(*m_label, shown);
    nameForScreenReader();
    if (m_autoSize)
        fitToText();
}

void Label::setAccessibleName(const QString& name) {
    m_accessibleName = name;
    nameForScreenReader();
}

// The caption with its tabs, where the text shown has none.
void Label::nameForScreenReader() {
    const QString caption = verbatim(m_caption);
    const bool shownAsWritten = m_label->text() == caption;
    const QString name = verbatim(!m_accessibleName.isEmpty() ? m_accessibleName
                                  : shownAsWritten            ? QString()
                                                              : caption);
    // Each change is news to a screen reader; the same name again is none.
    if (name != m_label->accessibleName())
        m_label->setAccessibleName(name);
}

void Label::setForeColor(SystemColor) { keepTextReadable(m_label, TextColor::Highlight); }

void Label::setWordWrap(bool wordWrap) {
    m_label->setWordWrap(wordWrap);
    if (m_autoSize)
        fitToText();
}

void Label::setAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    if (m_autoSize)
        fitToText();
}

void Label::fitToText() {
    if (m_label->wordWrap()) {
        // An empty text still takes one line, as a label does.
        const QString text = m_label->text();
        const int lineHeight = m_label->fontMetrics().height();
        const int height = text.isEmpty() ? lineHeight : m_label->heightForWidth(m_label->width());
        m_label->resize(m_label->width(), std::max(height, lineHeight));
    } else {
        m_label->resize(m_label->sizeHint());
    }
}

// Image

Image::Image(Window& window, const QString& name)
    : Control(window, new QLabel(window.widget()), name), m_label(static_cast<QLabel*>(m_widget)) {
    m_label->setScaledContents(false);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool Image::loadPicture(const QString& path) {
    auto picture = picture::readPictureHeader(path);
    if (!picture)
        return false;
    m_picture = std::move(picture);
    renew();
    if (!m_stretch)
        m_label->resize(m_picture->ownSize);
    if (visible())
        render();
    return true;
}

// A screen reader keeps what it has once read of a control, and Qt tells it no more than
// "showing" when the control is shown: a picture control it saw hidden, or without a picture,
// it would go on taking for hidden, or for a text. Each picture is shown by a control of its
// own, which the screen reader reads anew.
void Image::renew() {
    auto* label = new QLabel(m_label->parentWidget());
    label->setObjectName(m_label->objectName());
    label->setGeometry(m_label->geometry());
    label->setAlignment(m_label->alignment());
    label->setAccessibleName(m_label->accessibleName());
    label->setPalette(m_label->palette());
    label->setAutoFillBackground(m_label->autoFillBackground());
    label->stackUnder(m_label);
    watchInput(label);
    label->setVisible(!m_label->isHidden());
    delete m_label;
    m_label = label;
    m_widget = label;
}

void Image::setStretch(bool stretch) {
    m_stretch = stretch;
    if (!m_stretch && m_picture)
        m_label->resize(m_picture->ownSize);
    resized();
}

void Image::setVisible(bool visible) {
    if (visible && !this->visible()) {
        m_widget->setVisible(true);
        render();
    } else if (!visible) {
        m_widget->setVisible(false);
    }
}

void Image::resized() {
    if (visible())
        render();
}

void Image::render() {
    if (!m_picture)
        return;
    const qreal ratio = m_label->devicePixelRatioF();
    const QSize logical = m_label->size();
    if (!m_label->pixmap().isNull() &&
        m_label->pixmap().deviceIndependentSize().toSize() == logical)
        return;
    QImage image = picture::decodePicture(*m_picture, (QSizeF(logical) * ratio).toSize());
    if (image.isNull()) {
        m_label->clear();
        m_widget->setVisible(false);
        return;
    }
    image.setDevicePixelRatio(ratio);
    m_label->setPixmap(QPixmap::fromImage(std::move(image)));
}

// OptionButton

OptionButton::OptionButton(Window& window, const QString& name)
    : Control(window, new RowRadioButton(window.widget()), name),
      m_button(static_cast<QRadioButton*>(m_widget)) {
    window.optionGroup()->addButton(m_button);
}

QString OptionButton::caption() const { return m_caption; }

void OptionButton::setCaption(const QString& caption) {
    m_caption = caption;
    setVerbatimText(*m_button, caption);
}

bool OptionButton::value() const { return m_button->isChecked(); }

void OptionButton::setValue(bool value) {
    // An exclusive group refuses to clear its chosen button, so it is opened for the moment.
    QButtonGroup* group = m_button->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive && !value)
        group->setExclusive(false);
    m_button->setChecked(value);
    if (exclusive && !value)
        group->setExclusive(true);
}

void OptionButton::onClick(std::function<void()> handler) {
    QObject::connect(m_button, &QRadioButton::clicked, m_button,
                     [handler = std::move(handler)] { dispatch(handler); });
}

void OptionButton::click() {
    if (!visible() || !enabled())
        return;
    // As a click by the mouse does, and a screen reader then says the answer chosen.
    m_button->setFocus(Qt::OtherFocusReason);
    m_button->click();
}

bool OptionButton::captionFits() const { return m_button->sizeHint().width() <= m_button->width(); }

qsizetype OptionButton::shownCaptionLength() const {
    const QFontMetrics metrics(m_button->font());
    // What the button needs beside its text: the circle, the gap, the margins.
    const int room =
        m_button->width() - (m_button->sizeHint().width() - metrics.horizontalAdvance(m_caption));
    qsizetype low = 0;
    qsizetype high = m_caption.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(m_caption.left(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// CommandButton

CommandButton::CommandButton(Window& window, const QString& name)
    : Control(window, new QPushButton(window.widget()), name),
      m_button(static_cast<QPushButton*>(m_widget)) {
    m_button->setAutoDefault(false);
    window.m_input->buttons[m_button] = this;
}

QString CommandButton::caption() const { return m_caption; }

void CommandButton::setCaption(const QString& caption) {
    m_caption = caption;
    setVerbatimText(*m_button, caption);
}

void CommandButton::onClick(std::function<void()> handler) {
    QObject::connect(m_button, &QPushButton::clicked, m_button,
                     [handler = std::move(handler)] { dispatch(handler); });
}

void CommandButton::click() {
    if (visible() && enabled())
        m_button->click();
}

void CommandButton::setDefault(bool isDefault) {
    if (isDefault)
        m_window.m_input->defaultButton = this;
    else if (m_window.m_input->defaultButton == this)
        m_window.m_input->defaultButton = nullptr;
}

// Window

Window::Window(const QString& name, int clientWidthTwips, int clientHeightTwips)
    : m_widget(std::make_unique<Widget>()), m_optionGroup(new QButtonGroup(m_widget.get())),
      m_input(new Input(m_widget.get())) {
    exposeWindowsAsFrames();
    m_widget->installEventFilter(m_input);
    m_widget->setObjectName(name);
    m_widget->setFixedSize(toPixels(clientWidthTwips), toPixels(clientHeightTwips));
    m_optionGroup->setExclusive(true);
    keepFixedSize(m_widget.get());
}

Window::~Window() = default;

QWidget* Window::widget() const { return m_widget.get(); }

QString Window::caption() const { return m_caption; }

void Window::setCaption(const QString& caption) {
    m_caption = caption;
    setVerbatimTitle(*m_widget, caption);
}

void Window::setBackColor(const QColor& color) {
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, color);
    m_widget->setPalette(palette);
    m_widget->setAutoFillBackground(true);
}

void Window::setIcon(std::span<const IconPixels> sizes) {
    QIcon icon;
    for (const IconPixels& pixels : sizes)
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(pixels.argb),
                                                 pixels.size, pixels.size, QImage::Format_ARGB32)));
    m_widget->setWindowIcon(icon);
    // The program's icon too, for its error box.
    QApplication::setWindowIcon(icon);
}

int Window::scaleWidth() const { return toUnits(m_widget->width()); }

int Window::toUnits(int pixels) const {
    return m_scaleMode == ScaleMode::Twip ? pixels * twipsPerPixel : pixels;
}

int Window::toPixels(int units) const {
    if (m_scaleMode == ScaleMode::Pixel)
        return units;
    return static_cast<int>(std::lround(static_cast<double>(units) / twipsPerPixel));
}

void Window::setTabOrder(std::initializer_list<const Control*> order) {
    const Control* previous = nullptr;
    for (const Control* control : order) {
        control->widget()->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous->widget(), control->widget());
        previous = control;
    }
}

void Window::onKey(QKeyCombination key, std::function<void()> handler) {
    m_widget->keys[key.toCombined()] = std::move(handler);
}

void Window::onCloseBox(std::function<void()> handler) { m_widget->closeBox = std::move(handler); }

void Window::show() {
    if (!m_frame && onWayland())
        m_frame = frameWindow(m_widget.get(), needsOwnTitleBar());
    m_widget->window()->show();
}

void Window::refresh() { m_widget->repaint(); }
void Window::polish() { m_widget->ensurePolished(); }

void Window::unload() {
    m_widget->m_unloading = true;
    m_widget->close();
    if (m_frame)
        m_frame->close();
    if (!fatalReported())
        QCoreApplication::exit(0);
}

} // namespace forms
