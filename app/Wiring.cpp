#include "app/MainWindow.h"

#include "app/Controls.h"
#include "app/PortList.h"
#include "protocol/Connection.h"
#include "protocol/Link.h"
#include "protocol/Operations.h"
#include "protocol/Link.h"

// Every event of the window and the routine it runs, in one place. The window
// is the context of each connection, so none outlives it.
void MainWindow::WireTo(Link &link, PortDirectory &ports)
{
    Link *l = &link;
    PortDirectory *p = &ports;
    connect(m_portCombo, &ComboBox::aboutToDropDown, this, [this, p] { RefreshPortList(*p); });
    connect(m_portCombo, &ComboBox::itemSelected, this, [l] { OnPortSelected(*l); });
    connect(m_connButton, &Button::clicked, this, [l] { ToggleConnection(*l); });
    connect(m_readButton, &Button::clicked, this, [l] { OnReadClicked(*l); });
    connect(m_setButton, &Button::clicked, this, [l] { OnSetClicked(*l); });
    connect(m_sendButton, &Button::clicked, this, [l] { OnSendClicked(*l); });
    connect(m_intervalEdit, &EditBox::contentChanged, this, [l] { OnIntervalChanged(l->Window); });
    connect(m_timeoutEdit, &EditBox::contentChanged, this, [l] { OnTimeoutChanged(l->Window); });
    connect(this, &MainWindow::closing, this, [l] { BeginClosing(*l); });
}

void MainWindow::RefreshPortList(PortDirectory &ports)
{
    ::RefreshPortList(*m_portCombo, ports);
}
