#pragma once

#include "face/ToolWindow.h"
#include "protocol/LinkListener.h"

#include <vector>

class Link;
class PortDirectory;

// A window at work on a device: its controls, its link and the ports it
// lists. As the link's listener it shows the link's work on the controls:
// each command in SendTextEdit as it goes out, each reply in
// ReceiveTextEdit, the version and the configuration read, "CONN" once the
// connection is dropped, "串口CONN失败" when the port does not open again.
// Both windows, and the window tests keep in memory, run the same routines
// on it (face/Operations.h).
class Face : public LinkListener
{
public:
    // The link tells this face, among its listeners, until it is destroyed.
    Face(ToolWindow view, Link &link, PortDirectory &ports);
    ~Face() override;
    Face(const Face &) = delete;
    Face &operator=(const Face &) = delete;

    const ToolWindow View;
    Link &DeviceLink;
    PortDirectory &Ports;
    // Routines of the window's events running now, those run inside another's
    // waits included (face/Routines.h).
    int RoutinesRunning = 0;
    // Messages from outside the operations, waiting for no routine to run
    // (ShowWhenIdle).
    std::vector<Text> WaitingMessages;

    void CommandSent(const Text &command) override;
    void LineSent(const Text &line) override;
    void ReplyFramed(const Text &reply) override;
    void ReopenFailed() override;
    void LinkClosed() override;
    void VersionRead(const Text &version) override;
    void ConfigurationRead(const ConfigRecord &record) override;
};
