#include "app/MainWindow.h"

#include "app/Controls.h"
#include "app/QtText.h"
#include "layout/WindowLayout.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <map>
#include <string>

namespace {

// The layout's face, and where it is missing the faces that stand in for it.
QFont LayoutFont(int pixelHeight)
{
    const WindowSettings &settings = MainWindowSettings();
    QStringList families = {GbkToQString(settings.FontFace)};
    for (const char *face : settings.FallbackFaces)
        families << QString::fromLatin1(face);
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

QWidget *MakeControl(const ControlLayout &layout, QWidget *parent, FocusKeeper &focus)
{
    switch (layout.Kind) {
    case ControlKind::Label:
        return new Label(parent, layout.StartText);
    case ControlKind::Button:
        return new Button(parent, layout.StartText, focus);
    case ControlKind::Check: {
        auto *check = new CheckBox(parent, layout.StartText);
        check->setChecked(layout.Checked);
        return check;
    }
    case ControlKind::Frame:
        return new Frame(parent);
    case ControlKind::Edit: {
        auto *edit = new EditBox(parent, layout.Border == EditBorder::Sunken ? EditBox::Border::Sunken : EditBox::Border::SingleLine);
        edit->setAlignment(layout.Align == TextAlign::Centre ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        edit->SetDigitsOnly(layout.DigitsOnly);
        edit->SetLongestInput(layout.LongestInput);
        edit->SetContent(layout.StartText);
        return edit;
    }
    case ControlKind::Combo: {
        auto *combo = new ComboBox(parent);
        switch (layout.Items) {
        case ComboItems::Baud:
            for (const Text &item : BaudTable)
                combo->AddItem(item);
            break;
        case ComboItems::Parity:
            for (const Text &item : ParityTable)
                combo->AddItem(item);
            break;
        case ComboItems::Ports:
            for (int n = 1; n <= 9; ++n)
                combo->AddItem("COM" + std::to_string(n), n);
            combo->SetSelection(2);
            break;
        case ComboItems::None:
            break;
        }
        return combo;
    }
    }
    return nullptr;
}

} // namespace

MainWindow::MainWindow(std::function<void(const Text &)> answer, QWidget *parent)
    : QWidget(parent)
    , m_answer(std::move(answer))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(LayoutFont(16));
    // Black text, greyed where the control is disabled.
    QPalette black = palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        black.setColor(role, Qt::black);
        black.setColor(QPalette::Disabled, role, QColor(DisabledTextRgb));
    }
    setPalette(black);

    // Frames first, so that their controls have a parent; the rest in layout
    // order, which makes it the order of the tab stops.
    std::map<std::string, QWidget *> built;
    for (const bool frames : {true, false}) {
        for (const ControlLayout &layout : MainWindowLayout()) {
            if ((layout.Kind == ControlKind::Frame) != frames)
                continue;
            QWidget *control = MakeControl(layout, layout.Parent ? built.at(layout.Parent) : this, m_focus);
            control->setObjectName(QLatin1String(layout.Name));
            control->setGeometry(layout.X, layout.Y, layout.Width, layout.Height);
            if (layout.FontPixels != 16)
                control->setFont(LayoutFont(layout.FontPixels));
            if (layout.TextColour != 0) {
                QPalette coloured = control->palette();
                coloured.setColor(QPalette::WindowText, QColor::fromRgb(layout.TextColour));
                control->setPalette(coloured);
            }
            control->setEnabled(layout.Enabled);
            built[layout.Name] = control;
        }
    }
    const auto find = [&built]<typename Control>(Control *&member, const char *name) {
        member = static_cast<Control *>(built.at(name));
    };
    find(m_versionEdit, "VersionEdit");
    find(m_portCombo, "PortCombo");
    find(m_connButton, "ConnButton");
    find(m_com1BaudCombo, "Com1BaudCombo");
    find(m_com1ParityCombo, "Com1ParityCombo");
    find(m_com2BaudCombo, "Com2BaudCombo");
    find(m_com2ParityCombo, "Com2ParityCombo");
    find(m_com3BaudCombo, "Com3BaudCombo");
    find(m_com3ParityCombo, "Com3ParityCombo");
    find(m_readButton, "ReadButton");
    find(m_setButton, "SetButton");
    find(m_intervalEdit, "IntervalEdit");
    find(m_timeoutEdit, "TimeoutEdit");
    find(m_com4ParityCombo, "Com4ParityCombo");
    find(m_com4BaudCombo, "Com4BaudCombo");
    find(m_sendButton, "SendButton");
    find(m_sendTextEdit, "SendTextEdit");
    find(m_receiveTextEdit, "ReceiveTextEdit");

    setWindowTitle(GbkToQString(MainWindowSettings().Title));
    // Without a window manager there is no frame: the client area is all.
    setFixedSize(MainWindowSettings().OuterWidth, MainWindowSettings().OuterHeight);
}

MainWindow::~MainWindow() = default;

ToolWindow MainWindow::View()
{
    ToolWindow view;
    view.PortCombo = m_portCombo;
    view.ConnButton = m_connButton;
    view.VersionEdit = m_versionEdit;
    view.Com1BaudCombo = m_com1BaudCombo;
    view.Com1ParityCombo = m_com1ParityCombo;
    view.Com2BaudCombo = m_com2BaudCombo;
    view.Com2ParityCombo = m_com2ParityCombo;
    view.Com3BaudCombo = m_com3BaudCombo;
    view.Com3ParityCombo = m_com3ParityCombo;
    view.Com4BaudCombo = m_com4BaudCombo;
    view.Com4ParityCombo = m_com4ParityCombo;
    view.TimeoutEdit = m_timeoutEdit;
    view.IntervalEdit = m_intervalEdit;
    view.ReadButton = m_readButton;
    view.SetButton = m_setButton;
    view.SendButton = m_sendButton;
    view.SendTextEdit = m_sendTextEdit;
    view.ReceiveTextEdit = m_receiveTextEdit;
    view.ShowInfo = [this](const Text &text) { ShowInfo(text); };
    return view;
}

void MainWindow::ShowInfo(const Text &text)
{
    if (m_closed)
        return;
    if (m_answer) {
        m_answer(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, GbkToQString("Info: "), GbkToQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    m_boxes.push_back(&box);
    box.exec();
    std::erase_if(m_boxes, [&box](const QPointer<QMessageBox> &shown) { return shown.isNull() || shown == &box; });
    // The box has no owner to hand the activation back to when it goes: the
    // window takes it back, and with it the focus it had.
    if (!m_closed)
        activateWindow();
}

// Closing is never refused. A box still showing goes with the window, and an
// operation still waiting unwinds.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        const std::vector<QPointer<QMessageBox>> showing = m_boxes;
        for (const QPointer<QMessageBox> &box : showing) {
            if (box)
                box->done(QMessageBox::Ok);
        }
        emit closing();
    }
    event->accept();
}

void MainWindow::ShowCentred()
{
    FitOuterFrame();
    CentreOnScreen();
    show();
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window manager reports its frame only once the window is up; then the
    // client area shrinks so that the frame keeps the fixed outer size.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        if (FitOuterFrame())
            CentreOnScreen();
        break;
    default:
        break;
    }
    return handled;
}

bool MainWindow::FitOuterFrame()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const WindowSettings &settings = MainWindowSettings();
    const QSize client(settings.OuterWidth - frame.left() - frame.right(), settings.OuterHeight - frame.top() - frame.bottom());
    if (client == size() || client.isEmpty())
        return false;
    setFixedSize(client);
    return true;
}

void MainWindow::CentreOnScreen()
{
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    // move() places the outer frame of a window.
    const WindowSettings &settings = MainWindowSettings();
    move(area.x() + (area.width() - settings.OuterWidth) / 2, area.y() + (area.height() - settings.OuterHeight) / 2);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
