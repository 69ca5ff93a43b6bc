#include "app/MainWindow.h"

#include "app/Controls.h"
#include "app/QtText.h"
#include "face/WindowView.h"
#include "layout/WindowLayout.h"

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
        FillStartItems(*combo, layout.Items);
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
    m_controls = std::move(built);

    setWindowTitle(GbkToQString(MainWindowSettings().Title));
    // Without a window manager there is no frame: the client area is all.
    setFixedSize(MainWindowSettings().OuterWidth, MainWindowSettings().OuterHeight);
}

MainWindow::~MainWindow() = default;

ToolWindow MainWindow::View()
{
    const auto find = [this]<typename Control>(const char *name) { return dynamic_cast<Control *>(m_controls.at(name)); };
    return ViewByName({[find](const char *name) { return find.operator()<EditBox>(name); },
                       [find](const char *name) { return find.operator()<Button>(name); },
                       [find](const char *name) { return find.operator()<ComboBox>(name); }},
                      [this](const Text &text) { ShowInfo(text); });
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
