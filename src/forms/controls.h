// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The forms facility the program is written against: one fixed window and its controls,
// with the properties and events the program uses (Caption, Tag, Left, Top, Visible, Click,
// ...). Positions are in twips until the window's ScaleMode becomes pixels. Qt stays inside;
// only QtCore and QtGui value types appear here.

#include "forms/fonts.h"
#include "picture/picture.h"

#include <QColor>
#include <QKeyCombination>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace forms {

class Window;

enum class ScaleMode { Twip = 1, Pixel = 3 };
enum class SystemColor { Highlight };

// A square icon image of size x size pixels, 0xAARRGGBB, row by row.
struct IconPixels {
    int size;
    const std::uint32_t* argb;
};

class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    // In the window's scale units.
    int left() const;
    int top() const;
    int width() const;
    int height() const;
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);
    void move(int left, int top, int width, int height);

    // The control's own Visible property, whether or not its window is on screen yet.
    bool visible() const;
    virtual void setVisible(bool visible);
    bool enabled() const;
    void setEnabled(bool enabled);
    // The keyboard focus.
    bool hasFocus() const;
    void setFocus();

    const QString& tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    void setFont(const Font& font);
    // The text then takes the desktop's text colour where it reads on color, else black.
    void setBackColor(const QColor& color);
    // What a screen reader calls a control that shows no text of its own, and what it reads
    // after a control's name when the control takes the focus.
    void setAccessibleName(const QString& name);
    void setAccessibleDescription(const QString& description);

    QWidget* widget() const { return m_widget; }

protected:
    Control(Window& window, QWidget* widget, const QString& name);
    virtual void resized() {}
    // Lets the window see the user's presses on widget before it does.
    void watchInput(QWidget* widget);

    Window& m_window;
    QWidget* m_widget;

private:
    QString m_tag;
};

class Label : public Control {
public:
    Label(Window& window, const QString& name);

    QString caption() const;
    void setCaption(const QString& caption);
    // The text in a system colour, in a shade that reads on the label's background.
    void setForeColor(SystemColor color);
    // With WordWrap the width stays and AutoSize fits the height to the text;
    // without it AutoSize fits both.
    void setWordWrap(bool wordWrap);
    void setAutoSize(bool autoSize);
    // The name a screen reader reads; empty for the caption itself.
    void setAccessibleName(const QString& name);

private:
    void fitToText();
    void nameForScreenReader();

    QLabel* m_label;
    QString m_caption;
    QString m_accessibleName;
    bool m_autoSize = false;
};

// Shows a picture file. The pixels are decoded only when the control is shown, once, at the
// size it is shown; a picture whose pixels then cannot be decoded leaves the control hidden.
class Image : public Control {
public:
    Image(Window& window, const QString& name);

    // Takes the picture at path; false, with the old picture kept, when it cannot be loaded.
    bool loadPicture(const QString& path);
    // Off: the control takes the picture's own size. On: the picture fills the control.
    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }
    // The picture taken last, if any.
    const std::optional<picture::PictureFile>& picture() const { return m_picture; }
    void setVisible(bool visible) override;

private:
    void resized() override;
    void render();
    void renew();

    QLabel* m_label;
    std::optional<picture::PictureFile> m_picture;
    bool m_stretch = false;
};

class OptionButton : public Control {
public:
    OptionButton(Window& window, const QString& name);

    // As given, and shown so: an "&" in it is no shortcut key.
    QString caption() const;
    void setCaption(const QString& caption);
    bool value() const;
    // Fires no Click.
    void setValue(bool value);
    // Fires when the user chooses this button.
    void onClick(std::function<void()> handler);
    // Acts as a user's click: ignored while hidden or disabled.
    void click();
    // Whether the caption is shown whole within the button's width.
    bool captionFits() const;
    // How many of the caption's first characters the button's width shows whole.
    qsizetype shownCaptionLength() const;

private:
    QRadioButton* m_button;
    QString m_caption;
};

class CommandButton : public Control {
public:
    CommandButton(Window& window, const QString& name);

    QString caption() const;
    void setCaption(const QString& caption);
    void onClick(std::function<void()> handler);
    // Acts as a user's click: ignored while hidden or disabled.
    void click();
    // The default button takes Enter, of the main keyboard and of the keypad, wherever the
    // focus is in its window: on an answer, on another button, under every desktop's theme.
    // Unlike a dialog's default button, it takes Enter from a focused other button too, so
    // that Enter never presses "Выход" in the middle of a test.
    void setDefault(bool isDefault);

private:
    QPushButton* m_button;
    QString m_caption;
};

class Window {
public:
    Window(const QString& name, int clientWidthTwips, int clientHeightTwips);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    QString caption() const;
    void setCaption(const QString& caption);
    void setBackColor(const QColor& color);
    // The window's icon, which is also the program's, at each of its sizes.
    void setIcon(std::span<const IconPixels> sizes);

    ScaleMode scaleMode() const { return m_scaleMode; }
    void setScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    // The client area's width in scale units.
    int scaleWidth() const;
    int toUnits(int pixels) const;
    int toPixels(int units) const;

    // Keyboard focus follows the controls in this order.
    void setTabOrder(std::initializer_list<const Control*> order);
    // A key pressed anywhere in the window that the focused control does not use.
    void onKey(QKeyCombination key, std::function<void()> handler);
    // Runs when the user closes the window by its close box.
    void onCloseBox(std::function<void()> handler);

    void show();
    // Paints the window now, as its controls stand, instead of when the event handler
    // returns; a window not on screen is left alone.
    void refresh();
    // Lays the controls out with the style applied, as showing the window would.
    void polish();
    // Closes the window; the program then ends with status 0.
    void unload();

    QWidget* widget() const;
    QButtonGroup* optionGroup() const { return m_optionGroup; }

private:
    friend class Control;
    friend class CommandButton;
    class Widget;
    class Input;
    // The title bar of our own around m_widget where the desktop draws none. Declared first,
    // so that it goes after m_widget, its child.
    std::unique_ptr<QWidget> m_frame;
    std::unique_ptr<Widget> m_widget;
    QButtonGroup* m_optionGroup;
    Input* m_input;
    ScaleMode m_scaleMode = ScaleMode::Twip;
    QString m_caption;
};

// 15 twips make one logical pixel; Qt maps logical pixels to the screen.
inline constexpr int twipsPerPixel = 15;

} // namespace forms
