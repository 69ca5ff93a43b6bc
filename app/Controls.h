#pragma once

#include "app/FocusKeeper.h"
#include "host/Text.h"
#include "face/ToolWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The window's controls. Each takes and gives the system's GBK byte texts and
// converts at its edge: what the program writes reads back byte for byte,
// what the user types reads back as its GBK bytes.

// The text of a disabled control: the grey Windows gives it.
constexpr QRgb DisabledTextRgb = 0x6d6d6d;

// One line, left-aligned, vertically centred, no border, not a tab stop.
class Label : public QLabel
{
    Q_OBJECT
public:
    Label(QWidget *parent, const Text &caption);
    void SetCaption(const Text &caption);
    Text Caption() const;
private:
    Text m_bytes;
    QString m_shown;
};

// A push button that is never a default button; caption centred. Space and
// Enter press it when it has the focus. Disabled and enabled through the
// window's focus keeper, so that the keyboard stays on the window.
class Button : public QPushButton, public ButtonControl
{
    Q_OBJECT
public:
    Button(QWidget *parent, const Text &caption, FocusKeeper &focus);
    void SetCaption(const Text &caption) override;
    void SetDisabled(bool disabled) override;
    Text Caption() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    FocusKeeper &m_focus;
    Text m_bytes;
    QString m_shown;
};

// Box on the left, caption to its right, left-aligned and vertically centred.
class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    CheckBox(QWidget *parent, const Text &caption);
    Text Caption() const;
private:
    Text m_bytes;
};

// Single line, white background, black text.
class EditBox : public QLineEdit, public EditControl
{
    Q_OBJECT
public:
    enum class Border { SingleLine, Sunken };

    explicit EditBox(QWidget *parent, Border border = Border::SingleLine);
    Text Content() const override;
    // Raises contentChanged exactly once; its handlers have run on return.
    void SetContent(const Text &content) override;
    // Typed characters limited to digits and minus; control keys pass, pastes
    // are not filtered.
    void SetDigitsOnly(bool on);
    // What the user types or pastes is cut to this many GBK bytes; the
    // program's own writes are not. 0: no limit.
    void SetLongestInput(std::size_t bytes);

signals:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Border m_border;
    void OnUserEdit();

    Text m_bytes;
    QString m_shown;
    bool m_digitsOnly = false;
    std::size_t m_longestInput = 0;
};

// A drop-down list that cannot be edited, items in insertion order, white.
class ComboBox : public QComboBox, public ComboControl
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent);
    int Selection() const override;
    // Clamped to -1..count-1; -1 leaves nothing selected. Raises no event.
    void SetSelection(int index) override;
    int ItemValue(int index) const override;  // -1 outside the list
    Text ItemText(int index) const override;  // empty outside the list
    int AddItem(const Text &text, int value = 0) override;
    void Clear() override;
    // The port's description, maker, serial number and device in the item's
    // tooltip, so that a user can tell two ports apart.
    void DescribeItem(int index, const ComPortEntry &port) override;
    // Every way of opening the list comes here.
    void showPopup() override;

signals:
    // Runs before the list shows.
    void aboutToDropDown();
    // A final user choice, delivered through the event queue.
    void itemSelected();
};

// A plain black outline one pixel wide, not filled, without a caption.
class Frame : public QFrame
{
    Q_OBJECT
public:
    explicit Frame(QWidget *parent);
};
