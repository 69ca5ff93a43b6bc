/*
 * Shows the link's notifications on the window's controls. The constructor adds the face to the
 * link's listeners and the destructor removes it, so the link stops calling a face once it is
 * destroyed.
 */
#include "face/Face.h"

#include "face/ConfigView.h"
#include "face/Messages.h"
#include "face/Operations.h"
#include "protocol/Link.h"

Face::Face(ToolWindow view, Link &link, PortDirectory &ports)
    : View(std::move(view)), DeviceLink(link), Ports(ports)
{
    link.Listeners.Add(this);
}

Face::~Face()
{
    DeviceLink.Listeners.Remove(this);
}

void Face::CommandSent(const Text &command)
{
    View.SendTextEdit->SetContent(command);
    // Cleared with each new command, so ReceiveTextEdit shows only what answers this command.
    View.ReceiveTextEdit->SetContent("");
}

void Face::LineSent(const Text &)
{
    View.ReceiveTextEdit->SetContent({});
}

void Face::ReplyFramed(const Text &reply)
{
    View.ReceiveTextEdit->SetContent(reply);
}

void Face::ReopenFailed()
{
    // Reported as a Reopen failure, which MessageFor turns into ReopenFailedMessage.
    ShowMessage(*this, Operation::Reopen, Outcome::ReopenFailed);
}

void Face::LinkClosed()
{
    View.ConnButton->SetCaption("CONN");
}

void Face::VersionRead(const Text &version)
{
    View.VersionEdit->SetContent(version);
}

void Face::ConfigurationRead(const ConfigRecord &record)
{
    ShowConfiguration(View, record);
}
