/*
 * Before each test, switches the port list to the COM number from the environment the way a user
 * would, then waits until the link reports that number. Rebuilding the window with real message
 * boxes keeps that port: it is read from the link first and chosen again after. The other helpers
 * find the eight baud and parity lists by name and check the four buttons' idle state.
 */
#pragma once

// The window on the simulated device's port, which Wine maps to the COM port
// named in TQ5520_DEVICE_COM (scripts/wine-with-sim).

#include "WindowFixture.h"
#include "WaitUntil.h"

#include <cstdlib>
#include <string>
#include <utility>

class DeviceWindowFixture : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        const char *number = std::getenv("TQ5520_DEVICE_COM");
        // A failed ASSERT returns from SetUp here, so no port is chosen without the variable.
        ASSERT_NE(number, nullptr) << "run through scripts/wine-with-sim";
        ChoosePort(std::atoi(number));
    }

    // A window anew, on the device's port, whose messages show in boxes.
    void ShowRealBoxes()
    {
        // Read before the base rebuilds the window, so the same number can be chosen again
        // afterwards.
        const int number = link->SerialPort.PortNumber();
        WindowFixture::ShowRealBoxes();
        ChoosePort(number);
    }

    // As the user does: open the list, pick the port, press Enter.
    void ChoosePort(int number)
    {
        const HWND list = Control("PortCombo");
        SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
        ComboControl &combo = *face->View.PortCombo;
        int index = -1;
        // The scan ends at the first index whose ItemValue is -1; if a number is listed twice, the
        // last index wins.
        for (int i = 0; combo.ItemValue(i) != -1; ++i) {
            if (combo.ItemValue(i) == number)
                index = i;
        }
        ASSERT_NE(index, -1) << "COM" << number << " is not listed";
        SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
        // Enter confirms the selection; WaitUntil then polls until the link's port number matches.
        SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
        ASSERT_TRUE(WaitUntil([&] { return link->SerialPort.PortNumber() == number; }));
    }

    Text Selected(const char *name) const
    {
        // Works only for names ComboNamed maps, since its result is used without a null check.
        const auto *combo = dynamic_cast<const Win32Combo *>(ComboNamed(name));
        return combo->ItemText(combo->Selection());
    }

    ComboControl *ComboNamed(const std::string &name) const
    {
        const ToolWindow &w = face->View;
        // Only the per-channel baud and parity lists are here; any other name gives nullptr.
        const std::pair<const char *, ComboControl *> combos[] = {
            {"Com1BaudCombo", w.Com1BaudCombo}, {"Com1ParityCombo", w.Com1ParityCombo},
            {"Com2BaudCombo", w.Com2BaudCombo}, {"Com2ParityCombo", w.Com2ParityCombo},
            {"Com3BaudCombo", w.Com3BaudCombo}, {"Com3ParityCombo", w.Com3ParityCombo},
            {"Com4BaudCombo", w.Com4BaudCombo}, {"Com4ParityCombo", w.Com4ParityCombo}};
        for (const auto &[n, combo] : combos) {
            if (name == n)
                return combo;
        }
        return nullptr;
    }

    void ExpectIdleButtons()
    {
        for (const char *button : {"ConnButton", "ReadButton", "SetButton", "SendButton"})
            EXPECT_TRUE(IsWindowEnabled(Control(button))) << button;
        // Captions are compared exactly, including the trailing space in SET's.
        EXPECT_EQ(Shown("ReadButton"), L"READ");
        EXPECT_EQ(Shown("SetButton"), L"SET ");
        EXPECT_EQ(Shown("SendButton"), L"SEND");
    }
};
