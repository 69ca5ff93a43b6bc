#pragma once

#include "app/FocusKeeper.h"
#include "host/Text.h"
#include "protocol/ToolWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class Button;
class ComboBox;
class EditBox;
class Link;
class PortDirectory;
class QMessageBox;

// The one fixed window. Its controls are its own; the protocol works on them
// through View(), and tests find them by their names ("ReadButton").
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // Messages go to answer instead of a box when one is given.
    explicit MainWindow(std::function<void(const Text &)> answer = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    ToolWindow View();
    // Connects every control event to the routine it runs.
    void WireTo(Link &link, PortDirectory &ports);
    // Rebuilds the port list from the ports present now; selects the first.
    void RefreshPortList(PortDirectory &ports);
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

    EditBox *m_versionEdit;
    ComboBox *m_portCombo;
    Button *m_connButton;
    ComboBox *m_com1BaudCombo;
    ComboBox *m_com1ParityCombo;
    ComboBox *m_com2BaudCombo;
    ComboBox *m_com2ParityCombo;
    ComboBox *m_com3BaudCombo;
    ComboBox *m_com3ParityCombo;
    Button *m_readButton;
    Button *m_setButton;
    EditBox *m_intervalEdit;
    EditBox *m_timeoutEdit;
    ComboBox *m_com4ParityCombo;
    ComboBox *m_com4BaudCombo;
    Button *m_sendButton;
    EditBox *m_sendTextEdit;
    EditBox *m_receiveTextEdit;
};
