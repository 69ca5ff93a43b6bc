// Beside the start-up figure's floor: the least a Qt 6 Widgets program
// does to show a window of the tool's size with one line of text in the
// tool's face. Text costs the font configuration, the font database and a
// font engine, which the bare window never loads.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("text");
    window.setFixedSize(590, 588);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(16);
    window.setFont(font);
    QLabel label(QStringLiteral("COM1 BAUD"), &window);
    label.setGeometry(40, 16, 104, 32);
    label.sizeHint();
    window.show();
    return QApplication::exec();
}
