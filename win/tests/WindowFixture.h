#pragma once

#include "host/Events.h"
#include "host/HandleWait.h"
#include "host/ports/PortDirectory.h"
#include "host/WatchedEvents.h"
#include "protocol/Link.h"
#include "win/Controls.h"
#include "win/Startup.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <windows.h>

// The window as the program builds it, in the test's own process: its
// messages are handled by every wait of the test, messages of the
// information box are collected instead of shown.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallEvents(&events);
        Open();
    }

    void TearDown() override
    {
        Close();
        InstallEvents(nullptr);
    }

    void Open()
    {
        messages.clear();
        ports = std::make_unique<PortDirectory>();
        window = std::make_unique<Win32Window>([this](const Text &text) { messages.push_back(text); });
        link = std::make_unique<Link>(window->View(), *ports);
        window->WireTo(*link, *ports);
        OnMainWindowCreated(*window, *link, *ports);
        window->ShowCentred();
    }

    void Close()
    {
        link.reset();
        window.reset();
        ports.reset();
    }

    HWND Control(const char *name) const { return window->Control(name); }

    std::wstring Shown(const char *name) const { return WindowTextOf(Control(name)); }

    // A click as the user makes it; the handler has run when it returns.
    void Click(const char *name) { SendMessageW(Control(name), BM_CLICK, 0, 0); }

    WatchedEvents events{WaitForHandlesPumpingMessages};
    std::vector<Text> messages;
    std::unique_ptr<PortDirectory> ports;
    std::unique_ptr<Win32Window> window;
    std::unique_ptr<Link> link;
};
