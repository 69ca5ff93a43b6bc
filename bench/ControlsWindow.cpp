// The floor of the start-up figure: a Qt 6 Widgets window of the tool's size
// with the same controls, made with plain calls: each of the layout table's
// controls of the same kind, text, face and place, the drop-down lists with
// their items; no port list, no wiring, nothing of the tool's own.

#include "host/Encoding.h"
#include "layout/WindowLayout.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

QString FromGbk(const Text &gbk)
{
    const std::u16string text = GbkToUtf16(gbk);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QWidget *Make(const ControlLayout &layout, QWidget *window)
{
    switch (layout.Kind) {
    case ControlKind::Label:
        return new QLabel(FromGbk(layout.StartText), window);
    case ControlKind::Button:
        return new QPushButton(FromGbk(layout.StartText), window);
    case ControlKind::Check:
        return new QCheckBox(FromGbk(layout.StartText), window);
    case ControlKind::Frame: {
        auto *frame = new QFrame(window);
        frame->setFrameShape(QFrame::Box);
        return frame;
    }
    case ControlKind::Edit:
        return new QLineEdit(FromGbk(layout.StartText), window);
    case ControlKind::Combo: {
        auto *combo = new QComboBox(window);
        if (layout.Items == ComboItems::Baud)
            for (const Text &item : BaudTable)
                combo->addItem(FromGbk(item));
        else if (layout.Items == ComboItems::Parity)
            for (const Text &item : ParityTable)
                combo->addItem(FromGbk(item));
        else if (layout.Items == ComboItems::Ports)
            for (int n = 1; n <= 9; ++n)
                combo->addItem(QStringLiteral("COM%1").arg(n));
        return combo;
    }
    }
    return new QWidget(window);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const WindowSettings &settings = MainWindowSettings();
    QWidget window;
    window.setWindowTitle("controls");
    window.setFixedSize(settings.OuterWidth, settings.OuterHeight);
    QStringList families = {FromGbk(settings.FontFace)};
    for (const char *face : settings.FallbackFaces)
        families << QString::fromLatin1(face);
    for (const ControlLayout &layout : MainWindowLayout()) {
        QWidget *control = Make(layout, &window);
        QFont font;
        font.setFamilies(families);
        font.setPixelSize(layout.FontPixels);
        control->setFont(font);
        int x = layout.X, y = layout.Y;
        if (const ControlLayout *frame = layout.Parent ? FindControlLayout(layout.Parent) : nullptr) {
            x += frame->X;
            y += frame->Y;
        }
        control->setGeometry(x, y, layout.Width, layout.Height);
    }
    window.show();
    return QApplication::exec();
}
