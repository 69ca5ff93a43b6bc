/*
 * Lists the COM ports Windows knows from two sources and merges them. One source is SetupAPI's
 * present devices with the COM port interface, each with its friendly name, instance ID and the
 * PortName in its device key. The other is the SERIALCOMM device map, whose values pair a kernel
 * device name with a COM name. Windows gives the numbers, so Numbering stays empty and Resolve
 * builds a target from N alone.
 */
#include "host/ports/PortDirectory.h"

#include "host/ports/WindowsPorts.h"

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

namespace {

// GUID_DEVINTERFACE_COMPORT.
DEFINE_GUID(ComPortInterface, 0x86E0D1E0, 0x8089, 0x11D0, 0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73);

// Empty unless the value exists and is REG_SZ. The first call only sizes the buffer; a value that
// grows before the second call makes that call fail and gives empty text.
Text RegistryText(HKEY key, const char *name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return {};
    Text value(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(value.data()), &size) != ERROR_SUCCESS)
        return {};
    // Cut at the first NUL, since the size counts the terminator; a value stored without one keeps
    // its full size.
    value.resize(value.find('\0') == Text::npos ? size : value.find('\0'));
    return value;
}

std::vector<SetupApiPort> SetupApiPorts()
{
    std::vector<SetupApiPort> ports;
    const HDEVINFO set = SetupDiGetClassDevsA(&ComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return ports;
    SP_DEVICE_INTERFACE_DATA interface{};
    interface.cbSize = sizeof interface;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &ComPortInterface, index, &interface); ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        DWORD size = 0;
        // Called without a buffer only to fill device, the device behind this interface; its
        // failure for want of a buffer is expected.
        SetupDiGetDeviceInterfaceDetailA(set, &interface, nullptr, 0, &size, &device);
        SetupApiPort port;
        SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, nullptr, nullptr, 0, &size);
        if (size > 0) {
            Text name(size, '\0');
            if (SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                  reinterpret_cast<BYTE *>(name.data()), size, nullptr))
                port.FriendlyName = name.substr(0, name.find('\0'));
        }
        // An ID too long for the buffer leaves InstanceId empty.
        char instance[512];
        if (SetupDiGetDeviceInstanceIdA(set, &device, instance, sizeof instance, nullptr))
            port.InstanceId = instance;
        const HKEY parameters = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (parameters != INVALID_HANDLE_VALUE) {
            port.PortName = RegistryText(parameters, "PortName");
            RegCloseKey(parameters);
        }
        ports.push_back(std::move(port));
    }
    SetupDiDestroyDeviceInfoList(set);
    return ports;
}

std::vector<SerialCommPort> SerialCommPorts()
{
    std::vector<SerialCommPort> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameSize = sizeof name;
        // Enumeration ends at the first failure, normally when no values remain; nameSize comes
        // back without the terminator.
        if (RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        ports.push_back({Text(name, nameSize), RegistryText(key, name)});
    }
    RegCloseKey(key);
    return ports;
}

} // namespace

// Windows numbers its ports itself: nothing is kept from one list to the next.
struct PortDirectory::Numbering
{
};

PortDirectory::PortDirectory() = default;

PortDirectory::~PortDirectory() = default;

void PortDirectory::EnumerateComPorts(std::vector<ComPortEntry> &list)
{
    list = MergeComPorts(SetupApiPorts(), SerialCommPorts());
}

std::optional<PortTarget> PortDirectory::Resolve(int portNumber)
{
    if (portNumber < 1)
        return std::nullopt;
    // Any N of 1 or more resolves, whether or not the port is present, and Device stays 0 since no
    // device number is read.
    return PortTarget{ComPortPath(portNumber), "COM" + std::to_string(portNumber), 0};
}
