#pragma once

#include "host/ports/PortDirectory.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "protocol/Link.h"
#include "win/Controls.h"
#include "win/MessageEvents.h"
#include "win/Startup.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <windows.h>

// The window as the program builds it, in the test's own process: its
// messages are handled by every wait of the test, messages of the
// information box are collected instead of shown (unless ShowRealBoxes).
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    void Open()
    {
        messages.clear();
        ports = std::make_unique<PortDirectory>();
        if (realBoxes)
            window = std::make_unique<Win32Window>();
        else
            window = std::make_unique<Win32Window>([this](const Text &text) { messages.push_back(text); });
        link = std::make_unique<Link>(*ports);
        face = std::make_unique<Face>(window->View(), *link, *ports);
        window->WireTo(*face);
        OnMainWindowCreated(*face);
        window->ShowCentred();
    }

    void Close()
    {
        window.reset();
        face.reset();
        link.reset();
        ports.reset();
    }

    // A window anew whose messages show in the information box itself.
    void ShowRealBoxes()
    {
        Close();
        realBoxes = true;
        Open();
    }

    HWND Control(const char *name) const { return window->Control(name); }

    std::wstring Shown(const char *name) const { return WindowTextOf(Control(name)); }

    // The posted messages (the window's pending writes among them), and none
    // of the input or paint after them.
    static void HandlePosted()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE))
            DispatchMessageW(&message);
    }

    // A click as the user makes it; the handler has run when it returns.
    void Click(const char *name) { SendMessageW(Control(name), BM_CLICK, 0, 0); }

    MessageEvents events;
    bool realBoxes = false;
    std::vector<Text> messages;
    std::unique_ptr<PortDirectory> ports;
    std::unique_ptr<Win32Window> window;
    std::unique_ptr<Link> link;
    std::unique_ptr<Face> face;
};
