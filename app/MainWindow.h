#pragma once

#include "app/FocusKeeper.h"
#include "host/Text.h"
#include "face/ToolWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class Face;
class QMessageBox;

// The one fixed window, built from the layout table. Its controls are its
// own; the window's routines (face/) work on them through View(), and tests
// find them by their names ("ReadButton").
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // Messages go to answer instead of a box when one is given.
    explicit MainWindow(std::function<void(const Text &)> answer = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    ToolWindow View();
    // Connects each control's events to the routines the layout table gives
    // them, and the window's close to its own.
    void WireTo(Face &face);
    // Shows the window with its outer frame centred on the screen.
    void ShowCentred();
    // The information box: caption "Info: ", the text, OK only. Once the
    // window has begun to close, no box shows any more.
    void ShowInfo(const Text &text);

signals:
    // The user closed the window (close box, system menu or Escape).
    void closing();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FitOuterFrame();
    void CentreOnScreen();

    std::function<void(const Text &)> m_answer;
    bool m_closed = false;
    FocusKeeper m_focus;
    // Boxes showing now; one can open while another waits.
    std::vector<QPointer<QMessageBox>> m_boxes;

    // Every control, by its layout name.
    std::map<std::string, QWidget *> m_controls;
};
