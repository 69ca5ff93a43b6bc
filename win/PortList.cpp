/*
 * Refills a drop-down list from the COM ports the directory enumerates now, labelling each "COM"
 * plus its number.
 */
#include "win/PortList.h"

#include "host/ports/PortDirectory.h"
#include "protocol/ToolWindow.h"

#include <string>
#include <vector>

void RefreshPortList(ComboControl &combo, PortDirectory &ports)
{
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);

    combo.SetSelection(-1);
    combo.Clear();
    for (const ComPortEntry &entry : entries)
        combo.AddItem("COM" + std::to_string(entry.PortNumber), entry.PortNumber);
    // With no ports, the list stays empty and unselected.
    if (!entries.empty())
        combo.SetSelection(0);
}
