/*
 * Builds the tool window's view from a toolkit's controls, each looked up by its layout name, and
 * gives a drop-down list its starting items. ViewByName copies one pointer per named control, plus
 * the information-box callback, into a ToolWindow. FillStartItems then fills one combo according
 * to the layout's ComboItems kind.
 */
#include "face/WindowView.h"

#include "protocol/ConfigRecord.h"

#include <string>

// Each field is filled only by its lookup, so the names here must match the layout's control names
// exactly. The showInfo callback is moved in last.
ToolWindow ViewByName(const ControlsByName &controls, std::function<void(const Text &)> showInfo)
{
    ToolWindow view;
    view.PortCombo = controls.Combo("PortCombo");
    view.ConnButton = controls.Button("ConnButton");
    view.VersionEdit = controls.Edit("VersionEdit");
    view.Com1BaudCombo = controls.Combo("Com1BaudCombo");
    view.Com1ParityCombo = controls.Combo("Com1ParityCombo");
    view.Com2BaudCombo = controls.Combo("Com2BaudCombo");
    view.Com2ParityCombo = controls.Combo("Com2ParityCombo");
    view.Com3BaudCombo = controls.Combo("Com3BaudCombo");
    view.Com3ParityCombo = controls.Combo("Com3ParityCombo");
    view.Com4BaudCombo = controls.Combo("Com4BaudCombo");
    view.Com4ParityCombo = controls.Combo("Com4ParityCombo");
    view.TimeoutEdit = controls.Edit("TimeoutEdit");
    view.IntervalEdit = controls.Edit("IntervalEdit");
    view.ReadButton = controls.Button("ReadButton");
    view.SetButton = controls.Button("SetButton");
    view.SendButton = controls.Button("SendButton");
    view.SendTextEdit = controls.Edit("SendTextEdit");
    view.ReceiveTextEdit = controls.Edit("ReceiveTextEdit");
    view.ShowInfo = std::move(showInfo);
    return view;
}

void FillStartItems(ComboControl &combo, ComboItems items)
{
    switch (items) {
    case ComboItems::Baud:
        for (const Text &item : BaudTable)
            combo.AddItem(item);
        break;
    case ComboItems::Parity:
        for (const Text &item : ParityTable)
            combo.AddItem(item);
        break;
    case ComboItems::Ports:
        // The port list holds COM1 to COM9, each with its number as item data. Selection 2 is the
        // third item, so COM3 is chosen when the window starts.
        for (int n = 1; n <= 9; ++n)
            combo.AddItem("COM" + std::to_string(n), n);
        combo.SetSelection(2);
        break;
    // None adds nothing and leaves the combo as it was built.
    case ComboItems::None:
        break;
    }
}
