#include "app/MainWindow.h"

#include "app/Controls.h"
#include "host/Gbk.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace {

// Puts a control in its place under its name.
template <typename Control>
Control *Place(Control *control, const char *name, int x, int y, int w, int h)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(x, y, w, h);
    return control;
}

// "微软雅黑", and where it is missing a CJK face that Linux desktops carry.
QFont LayoutFont(int pixelHeight)
{
    QFont font;
    font.setFamilies({GbkToQString("\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

} // namespace

MainWindow::MainWindow(std::function<void(const Text &)> answer, QWidget *parent)
    : QWidget(parent)
    , m_answer(std::move(answer))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(LayoutFont(16));
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    black.setColor(QPalette::ButtonText, Qt::black);
    setPalette(black);

    Label *hintLabel = Place(new Label(this, "Connect in first 5 sec (all LED ON)      "), "HintLabel", 32, 16, 264, 24);
    Place(new Label(this, "Version "), "VersionLabel", 400, 56, 64, 32);
    m_versionEdit = Place(new EditBox(this, EditBox::Border::SingleLine), "VersionEdit", 464, 56, 88, 32);

    Frame *topFrame = Place(new Frame(this), "TopFrame", 32, 40, 264, 64);
    Place(new Label(topFrame, "PORT    "), "PortLabel", 16, 20, 56, 24);
    m_portCombo = Place(new ComboBox(topFrame), "PortCombo", 80, 18, 88, 32);
    m_connButton = Place(new Button(topFrame, "CONN"), "ConnButton", 176, 16, 64, 32);

    Frame *settingsFrame = Place(new Frame(this), "SettingsFrame", 32, 120, 520, 304);
    Place(new Label(settingsFrame, "COM1 BAUD   "), "Com1BaudLabel", 40, 16, 104, 32);
    m_com1BaudCombo = Place(new ComboBox(settingsFrame), "Com1BaudCombo", 152, 16, 88, 32);
    Place(new Label(settingsFrame, "COM1 PARITY "), "Com1ParityLabel", 40, 64, 104, 32);
    m_com1ParityCombo = Place(new ComboBox(settingsFrame), "Com1ParityCombo", 152, 64, 88, 32);
    Place(new Label(settingsFrame, "COM2 BAUD   "), "Com2BaudLabel", 40, 112, 104, 32);
    m_com2BaudCombo = Place(new ComboBox(settingsFrame), "Com2BaudCombo", 152, 112, 88, 32);
    Place(new Label(settingsFrame, "COM2 PARITY "), "Com2ParityLabel", 40, 160, 104, 32);
    m_com2ParityCombo = Place(new ComboBox(settingsFrame), "Com2ParityCombo", 152, 160, 88, 32);
    Place(new Label(settingsFrame, "COM3 BAUD   "), "Com3BaudLabel", 40, 208, 104, 32);
    m_com3BaudCombo = Place(new ComboBox(settingsFrame), "Com3BaudCombo", 152, 208, 88, 32);
    Place(new Label(settingsFrame, "COM3 PARITY "), "Com3ParityLabel", 40, 256, 104, 32);
    m_com3ParityCombo = Place(new ComboBox(settingsFrame), "Com3ParityCombo", 152, 256, 88, 32);
    m_readButton = Place(new Button(settingsFrame, "READ"), "ReadButton", 328, 208, 64, 32);
    m_setButton = Place(new Button(settingsFrame, "SET "), "SetButton", 408, 208, 64, 32);
    Place(new Label(settingsFrame, "INTERVAL  "), "IntervalLabel", 296, 160, 88, 32);
    m_intervalEdit = Place(new EditBox(settingsFrame, EditBox::Border::Sunken), "IntervalEdit", 384, 160, 88, 32);
    Place(new Label(settingsFrame, " TIMEOUT  "), "TimeoutLabel", 296, 112, 88, 32);
    m_timeoutEdit = Place(new EditBox(settingsFrame, EditBox::Border::Sunken), "TimeoutEdit", 384, 112, 88, 32);
    Place(new Label(settingsFrame, "COM4 PARITY "), "Com4ParityLabel", 272, 64, 104, 32);
    m_com4ParityCombo = Place(new ComboBox(settingsFrame), "Com4ParityCombo", 384, 64, 88, 32);
    Place(new Label(settingsFrame, "COM4 BAUD   "), "Com4BaudLabel", 272, 16, 104, 32);
    m_com4BaudCombo = Place(new ComboBox(settingsFrame), "Com4BaudCombo", 384, 16, 88, 32);

    Frame *terminalFrame = Place(new Frame(this), "TerminalFrame", 40, 440, 520, 96);
    CheckBox *addCrCheck = Place(new CheckBox(terminalFrame, "ADD <CR>  "), "AddCrCheck", 352, 20, 96, 24);
    m_sendButton = Place(new Button(terminalFrame, "SEND"), "SendButton", 448, 40, 64, 32);
    Place(new Label(terminalFrame, "Send data "), "SendDataLabel", 16, 16, 72, 30);
    m_sendTextEdit = Place(new EditBox(terminalFrame, EditBox::Border::SingleLine), "SendTextEdit", 96, 16, 248, 30);
    Place(new Label(terminalFrame, "Read data "), "ReceiveDataLabel", 16, 50, 72, 30);
    m_receiveTextEdit = Place(new EditBox(terminalFrame, EditBox::Border::SingleLine), "ReceiveTextEdit", 96, 50, 336, 30);

    FillChannelCombos(View());
    for (const char *item : {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"})
        m_portCombo->AddItem(item, m_portCombo->count() + 1);
    m_portCombo->SetSelection(2);

    hintLabel->setFont(LayoutFont(13));
    QPalette red = hintLabel->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    hintLabel->setPalette(red);
    addCrCheck->setFont(LayoutFont(13));
    m_sendButton->setFont(LayoutFont(15));

    for (EditBox *edit : {m_versionEdit, m_intervalEdit, m_timeoutEdit})
        edit->setAlignment(Qt::AlignCenter);
    for (EditBox *edit : {m_sendTextEdit, m_receiveTextEdit})
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_versionEdit->setEnabled(false);
    addCrCheck->setChecked(true);
    addCrCheck->setEnabled(false);
    for (EditBox *edit : {m_versionEdit, m_intervalEdit, m_timeoutEdit})
        edit->SetDigitsOnly(true);
    // What the user enters goes out on the line whole and soon.
    m_sendTextEdit->SetLongestInput(LongestTerminalLine);
    m_intervalEdit->SetLongestInput(LongestNumberText);
    m_timeoutEdit->SetLongestInput(LongestNumberText);

    setWindowTitle(GbkToQString("TQ-5520 V1.00eng     "));
    // Without a window manager there is no frame: the client area is all.
    setFixedSize(OuterWidth, OuterHeight);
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
    const QSize client(OuterWidth - frame.left() - frame.right(), OuterHeight - frame.top() - frame.bottom());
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
    move(area.x() + (area.width() - OuterWidth) / 2, area.y() + (area.height() - OuterHeight) / 2);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
