/*
 * Checks a freshly built MainWindow against a fixed table: each control's type, parent, geometry,
 * starting text, enabled state, tab stop and font pixel size, and then that no other control
 * exists. Further tests check combo contents, colours and alignment, the title, the fixed size and
 * window buttons, the font family, the tab order taken from MainWindowLayout, and the grey drawing
 * of disabled controls. Each geometry is relative to the control's parent, so controls inside a
 * frame give offsets from that frame.
 */
#include "app/QtText.h"
#include "app/MainWindow.h"
#include "layout/WindowLayout.h"
#include "FindControl.h"

#include <QFontInfo>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One value per control class the window uses; IsKind and ShownText map each value to its
// qobject_cast.
enum class Kind { Label, Button, Edit, Combo, Check, Frame };

// One expected control. Its geometry is relative to parent, startText is what ShownText returns,
// and tabStop is compared with the TabFocus bit of the focus policy.
struct ControlRow
{
    const char *name;
    // Looked up by object name; a null here fails the row's ASSERT_NE instead of crashing a later
    // check.
    QWidget *control;
    Kind kind;
    QWidget *parent;
    QRect geometry;
    Text startText;
    bool enabled;
    bool tabStop;
    // Compared with font().pixelSize(), which Qt gives as -1 for a font sized in points, so each
    // row also checks that the size was set in pixels.
    int fontPixels;
};

// The window as it must look when it has just been built.
std::vector<ControlRow> LayoutTable(MainWindow &w)
{
    // Frames appear both as parents of their controls and as rows of their own, with top as their
    // parent.
    QWidget *const top = &w;
    // Captions keep their trailing spaces, as in "PORT    " and "SET ", because ShownText is
    // compared exactly. PortCombo expects COM3, the third of its nine starting items. The baud and
    // parity combos expect empty text, so they start with nothing selected although they hold
    // items.
    return {
        {"HintLabel", Find<Label>(w, "HintLabel"), Kind::Label, top, {32, 16, 264, 24}, "Connect in first 5 sec (all LED ON)      ", true, false, 13},
        {"VersionLabel", Find<Label>(w, "VersionLabel"), Kind::Label, top, {400, 56, 64, 32}, "Version ", true, false, 16},
        {"VersionEdit", Find<EditBox>(w, "VersionEdit"), Kind::Edit, top, {464, 56, 88, 32}, "", false, true, 16},
        {"PortLabel", Find<Label>(w, "PortLabel"), Kind::Label, Find<Frame>(w, "TopFrame"), {16, 20, 56, 24}, "PORT    ", true, false, 16},
        {"PortCombo", Find<ComboBox>(w, "PortCombo"), Kind::Combo, Find<Frame>(w, "TopFrame"), {80, 18, 88, 32}, "COM3", true, true, 16},
        {"ConnButton", Find<Button>(w, "ConnButton"), Kind::Button, Find<Frame>(w, "TopFrame"), {176, 16, 64, 32}, "CONN", true, true, 16},
        {"TopFrame", Find<Frame>(w, "TopFrame"), Kind::Frame, top, {32, 40, 264, 64}, "", true, false, 16},
        {"Com1BaudLabel", Find<Label>(w, "Com1BaudLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {40, 16, 104, 32}, "COM1 BAUD   ", true, false, 16},
        {"Com1BaudCombo", Find<ComboBox>(w, "Com1BaudCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {152, 16, 88, 32}, "", true, true, 16},
        {"Com1ParityLabel", Find<Label>(w, "Com1ParityLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {40, 64, 104, 32}, "COM1 PARITY ", true, false, 16},
        {"Com1ParityCombo", Find<ComboBox>(w, "Com1ParityCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {152, 64, 88, 32}, "", true, true, 16},
        {"Com2BaudLabel", Find<Label>(w, "Com2BaudLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {40, 112, 104, 32}, "COM2 BAUD   ", true, false, 16},
        {"Com2BaudCombo", Find<ComboBox>(w, "Com2BaudCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {152, 112, 88, 32}, "", true, true, 16},
        {"Com2ParityLabel", Find<Label>(w, "Com2ParityLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {40, 160, 104, 32}, "COM2 PARITY ", true, false, 16},
        {"Com2ParityCombo", Find<ComboBox>(w, "Com2ParityCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {152, 160, 88, 32}, "", true, true, 16},
        {"Com3BaudLabel", Find<Label>(w, "Com3BaudLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {40, 208, 104, 32}, "COM3 BAUD   ", true, false, 16},
        {"Com3BaudCombo", Find<ComboBox>(w, "Com3BaudCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {152, 208, 88, 32}, "", true, true, 16},
        {"Com3ParityLabel", Find<Label>(w, "Com3ParityLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {40, 256, 104, 32}, "COM3 PARITY ", true, false, 16},
        {"Com3ParityCombo", Find<ComboBox>(w, "Com3ParityCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {152, 256, 88, 32}, "", true, true, 16},
        {"ReadButton", Find<Button>(w, "ReadButton"), Kind::Button, Find<Frame>(w, "SettingsFrame"), {328, 208, 64, 32}, "READ", true, true, 16},
        {"SetButton", Find<Button>(w, "SetButton"), Kind::Button, Find<Frame>(w, "SettingsFrame"), {408, 208, 64, 32}, "SET ", true, true, 16},
        {"IntervalLabel", Find<Label>(w, "IntervalLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {296, 160, 88, 32}, "INTERVAL  ", true, false, 16},
        {"IntervalEdit", Find<EditBox>(w, "IntervalEdit"), Kind::Edit, Find<Frame>(w, "SettingsFrame"), {384, 160, 88, 32}, "", true, true, 16},
        {"TimeoutLabel", Find<Label>(w, "TimeoutLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {296, 112, 88, 32}, " TIMEOUT  ", true, false, 16},
        {"TimeoutEdit", Find<EditBox>(w, "TimeoutEdit"), Kind::Edit, Find<Frame>(w, "SettingsFrame"), {384, 112, 88, 32}, "", true, true, 16},
        {"Com4ParityLabel", Find<Label>(w, "Com4ParityLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {272, 64, 104, 32}, "COM4 PARITY ", true, false, 16},
        {"Com4ParityCombo", Find<ComboBox>(w, "Com4ParityCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {384, 64, 88, 32}, "", true, true, 16},
        {"Com4BaudLabel", Find<Label>(w, "Com4BaudLabel"), Kind::Label, Find<Frame>(w, "SettingsFrame"), {272, 16, 104, 32}, "COM4 BAUD   ", true, false, 16},
        {"Com4BaudCombo", Find<ComboBox>(w, "Com4BaudCombo"), Kind::Combo, Find<Frame>(w, "SettingsFrame"), {384, 16, 88, 32}, "", true, true, 16},
        {"SettingsFrame", Find<Frame>(w, "SettingsFrame"), Kind::Frame, top, {32, 120, 520, 304}, "", true, false, 16},
        {"AddCrCheck", Find<CheckBox>(w, "AddCrCheck"), Kind::Check, Find<Frame>(w, "TerminalFrame"), {352, 20, 96, 24}, "ADD <CR>  ", false, true, 13},
        {"TerminalFrame", Find<Frame>(w, "TerminalFrame"), Kind::Frame, top, {40, 440, 520, 96}, "", true, false, 16},
        {"SendButton", Find<Button>(w, "SendButton"), Kind::Button, Find<Frame>(w, "TerminalFrame"), {448, 40, 64, 32}, "SEND", true, true, 15},
        {"SendDataLabel", Find<Label>(w, "SendDataLabel"), Kind::Label, Find<Frame>(w, "TerminalFrame"), {16, 16, 72, 30}, "Send data ", true, false, 16},
        {"SendTextEdit", Find<EditBox>(w, "SendTextEdit"), Kind::Edit, Find<Frame>(w, "TerminalFrame"), {96, 16, 248, 30}, "", true, true, 16},
        {"ReceiveDataLabel", Find<Label>(w, "ReceiveDataLabel"), Kind::Label, Find<Frame>(w, "TerminalFrame"), {16, 50, 72, 30}, "Read data ", true, false, 16},
        {"ReceiveTextEdit", Find<EditBox>(w, "ReceiveTextEdit"), Kind::Edit, Find<Frame>(w, "TerminalFrame"), {96, 50, 336, 30}, "", true, true, 16},
    };
}

bool IsKind(QWidget *control, Kind kind)
{
    switch (kind) {
    case Kind::Label: return qobject_cast<Label *>(control) != nullptr;
    case Kind::Button: return qobject_cast<Button *>(control) != nullptr;
    case Kind::Edit: return qobject_cast<EditBox *>(control) != nullptr;
    case Kind::Combo: return qobject_cast<ComboBox *>(control) != nullptr;
    case Kind::Check: return qobject_cast<CheckBox *>(control) != nullptr;
    case Kind::Frame: return qobject_cast<Frame *>(control) != nullptr;
    }
    // Reached only by a value outside the six enumerators, all of which the switch covers.
    return false;
}

// Gives the text a user sees: a caption, the content, or the selected item's text for a combo; a
// frame gives empty Text, which matches its empty startText.
Text ShownText(QWidget *control)
{
    if (auto *label = qobject_cast<Label *>(control))
        return label->Caption();
    if (auto *button = qobject_cast<Button *>(control))
        return button->Caption();
    if (auto *edit = qobject_cast<EditBox *>(control))
        return edit->Content();
    if (auto *combo = qobject_cast<ComboBox *>(control))
        return combo->ItemText(combo->Selection());
    if (auto *check = qobject_cast<CheckBox *>(control))
        return check->Caption();
    return {};
}

} // namespace

TEST(WindowLayout, EveryControlAsTheTableSays)
{
    MainWindow w;
    const std::vector<ControlRow> table = LayoutTable(w);
    for (const ControlRow &row : table) {
        // Names the row in every failure inside the loop; ASSERT_NE ends the whole test at the
        // first missing control, since the later checks would dereference it.
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.control, nullptr);
        EXPECT_TRUE(IsKind(row.control, row.kind));
        EXPECT_EQ(row.control->parentWidget(), row.parent);
        EXPECT_EQ(row.control->geometry(), row.geometry);
        EXPECT_EQ(ShownText(row.control), row.startText);
        EXPECT_EQ(row.control->isEnabled(), row.enabled);
        EXPECT_EQ(bool(row.control->focusPolicy() & Qt::TabFocus), row.tabStop);
        EXPECT_EQ(row.control->font().pixelSize(), row.fontPixels);
        // isVisible would be false for every control of a window that is never shown; isHidden
        // only asks whether the control itself was hidden.
        EXPECT_FALSE(row.control->isHidden());
    }

    // Nothing more than the table: no stray control on the window.
    const auto shown = w.findChildren<QWidget *>(QString(), Qt::FindChildrenRecursively);
    // Adds one for each kind a child matches, so the total equals the table size only when no
    // child outside the table matches any kind.
    int controls = 0;
    for (QWidget *child : shown) {
        for (Kind kind : {Kind::Label, Kind::Button, Kind::Edit, Kind::Combo, Kind::Check, Kind::Frame})
            controls += IsKind(child, kind) ? 1 : 0;
    }
    EXPECT_EQ(controls, int(table.size()));
}

TEST(WindowLayout, ComboItemsAndSettings)
{
    MainWindow w;
    // The same nine rates in every baud combo and the same three words in every parity combo, in
    // this order.
    const std::vector<Text> baud = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400"};
    const std::vector<Text> parity = {"none", "odd", "even"};
    for (ComboBox *combo : {Find<ComboBox>(w, "Com1BaudCombo"), Find<ComboBox>(w, "Com2BaudCombo"), Find<ComboBox>(w, "Com3BaudCombo"), Find<ComboBox>(w, "Com4BaudCombo")})
        EXPECT_EQ(Items(combo), baud);
    for (ComboBox *combo : {Find<ComboBox>(w, "Com1ParityCombo"), Find<ComboBox>(w, "Com2ParityCombo"), Find<ComboBox>(w, "Com3ParityCombo"), Find<ComboBox>(w, "Com4ParityCombo")})
        EXPECT_EQ(Items(combo), parity);

    // Before startup, the port list holds COM1 to COM9, and item i carries the value i + 1; for
    // example, COM5 at index 4 has the value 5.
    EXPECT_EQ(Items(Find<ComboBox>(w, "PortCombo")), (std::vector<Text>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->ItemValue(i), i + 1);
    for (ComboBox *combo : w.findChildren<ComboBox *>())
        EXPECT_FALSE(combo->isEditable());

    EXPECT_TRUE(Find<CheckBox>(w, "AddCrCheck")->isChecked());
    // The colours are read from each label's WindowText palette role: red for the hint and black
    // for the version.
    EXPECT_EQ(Find<Label>(w, "HintLabel")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(Find<Label>(w, "VersionLabel")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // Only the horizontal bits of the alignment are compared, so the vertical flags may be
    // anything.
    for (EditBox *centred : {Find<EditBox>(w, "VersionEdit"), Find<EditBox>(w, "IntervalEdit"), Find<EditBox>(w, "TimeoutEdit")})
        EXPECT_EQ(centred->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    for (EditBox *left : {Find<EditBox>(w, "SendTextEdit"), Find<EditBox>(w, "ReceiveTextEdit")})
        EXPECT_EQ(left->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    for (QPushButton *button : w.findChildren<QPushButton *>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault());
}

TEST(WindowLayout, TitleFrameAndFont)
{
    MainWindow w;
    // The title is compared as GBK bytes, trailing spaces included.
    EXPECT_EQ(QStringToGbk(w.windowTitle()), Text("TQ-5520 V1.00eng     "));
    EXPECT_EQ(w.size(), QSize(590, 588));
    // Equal minimum and maximum sizes fix the size; with no maximize hint, the frame offers only
    // minimise and close.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    // The face asked for first, and a CJK face that is really there behind it.
    EXPECT_EQ(QStringToGbk(w.font().families().value(0)), Text("\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA"));
    const QString used = QFontInfo(Find<EditBox>(w, "SendTextEdit")->font()).family();
    EXPECT_TRUE(used.contains(QLatin1String("WenQuanYi")) || used.contains(QLatin1String("YaHei"))) << used.toStdString();
}

// Tab goes from stop to stop in the layout's order.
TEST(WindowLayout, TabStopsFollowTheLayoutOrder)
{
    MainWindow w;
    std::vector<std::string> expected;
    // The expected order is the layout list filtered to its tab stops, in list order.
    for (const ControlLayout &layout : MainWindowLayout()) {
        if (layout.TabStop)
            expected.push_back(layout.Name);
    }
    std::vector<std::string> chain;
    // The walk starts at the first expected stop and follows nextInFocusChain, which also passes
    // widgets without TabFocus; the policy test skips those.
    QWidget *first = Find<QWidget>(w, expected.front().c_str());
    QWidget *at = first;
    do {
        if (at->focusPolicy() & Qt::TabFocus)
            chain.push_back(at->objectName().toStdString());
        at = at->nextInFocusChain();
    } while (at != first && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
}

namespace {

// The darkest grey in a picture of part of a control: its text, where it
// has text.
int Darkest(QWidget *control, QRect part = {})
{
    // A null part stands for the whole control; grab paints the control into a pixmap even though
    // the window is never shown.
    const QImage picture = control->grab(part.isNull() ? control->rect() : part).toImage();
    // Starts at white, 255, and keeps the lowest qGray value found.
    int darkest = 255;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    }
    return darkest;
}

} // namespace

// A disabled control is greyed: a disabled READ does not look like an
// enabled one, and the caption of the disabled ADD <CR> is grey.
TEST(WindowLayout, DisabledControlsAreGreyed)
{
    MainWindow w;
    Button *read = Find<Button>(w, "ReadButton");
    // Enabled text must be darker than 0x40 and disabled text lighter than 0x60, so neither state
    // may fall between the two.
    EXPECT_LT(Darkest(read), 0x40) << "black text";
    read->SetDisabled(true);
    EXPECT_GT(Darkest(read), 0x60) << "grey text";

    CheckBox *check = Find<CheckBox>(w, "AddCrCheck");
    // AddCrCheck starts disabled, as the layout table says, so no SetDisabled is needed here.
    ASSERT_FALSE(check->isEnabled());
    QStyleOptionButton option;
    option.initFrom(check);
    // Grabbing only the contents rectangle measures the caption alone, without the indicator
    // beside it.
    const QRect caption = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    EXPECT_GT(Darkest(check, caption), 0x60) << "grey text";
}
