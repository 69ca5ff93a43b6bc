#include "app/PortList.h"

#include "app/Controls.h"
#include "app/QtText.h"
#include "host/ports/PortDirectory.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

// The description, maker, serial number and device, so that a user can tell
// two ports apart.
QString PortToolTip(const ComPortEntry &entry)
{
    QStringList lines = {GbkToQString(entry.FriendlyName)};
    if (!entry.Manufacturer.empty())
        lines << GbkToQString(entry.Manufacturer);
    if (!entry.SerialNumber.empty())
        lines << QStringLiteral("S/N ") + GbkToQString(entry.SerialNumber);
    const QString device = QFile::decodeName(QByteArray::fromStdString(entry.DevicePath));
    if (!device.isEmpty())
        lines << device;
    QString tip;
    for (const QString &line : lines)
        tip += (tip.isEmpty() ? QString() : QStringLiteral("<br>")) + QStringLiteral("<nobr>") + line.toHtmlEscaped()
            + QStringLiteral("</nobr>");
    return tip;
}

} // namespace

void RefreshPortList(ComboBox &combo, PortDirectory &ports)
{
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);

    combo.SetSelection(-1);
    combo.Clear();
    for (const ComPortEntry &entry : entries) {
        const int index = combo.AddItem("COM" + std::to_string(entry.PortNumber), entry.PortNumber);
        combo.setItemData(index, PortToolTip(entry), Qt::ToolTipRole);
    }
    // Selecting here is not the user's choice: the port keeps its number.
    if (!entries.empty())
        combo.SetSelection(0);
}
