#include "devices/CSystemComPortList.h"

#include "devices/PortRegistry.h"
#include "devices/SerialIo.h"

#include <setupapi.h>

#include <algorithm>

namespace {

// GUID_DEVINTERFACE_COMPORT
constexpr GUID kComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

void DestroyDeviceList(HDEVINFO list) { ::SetupDiDestroyDeviceInfoList(list); }
using UniqueDeviceList = fw::ScopedHandle<fw::detail::HandleTraits<HDEVINFO, DestroyDeviceList, true>>;

fw::UniqueKey OpenDeviceKey(HDEVINFO list, SP_DEVINFO_DATA& device) {
    const HKEY key = ::SetupDiOpenDevRegKey(list, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    // This call reports failure as INVALID_HANDLE_VALUE, not as a null key.
    return fw::UniqueKey(key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE) ? nullptr : key);
}

ComPortEntry InterfaceEntry(HDEVINFO list, SP_DEVINFO_DATA& device) {
    ComPortEntry entry;
    const fw::UniqueKey key = OpenDeviceKey(list, device);
    entry.keyReadable = key.valid();
    if (entry.keyReadable) QueryStringValue(key.get(), L"PortName", entry.portName);
    return entry;
}

std::vector<ComPortEntry> InterfaceEntries() {
    std::vector<ComPortEntry> entries;
    UniqueDeviceList list(
        ::SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list) return entries;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(list.get(), index, &device); ++index)
        entries.push_back(InterfaceEntry(list.get(), device));
    return entries;
}

int NumberOf(const std::wstring& portName) {
    int number = 0;
    return PortNumberFromName(portName, number) ? number : 0;
}

std::vector<int> PortNumbersNamed(const std::vector<ComPortEntry>& entries) {
    std::vector<int> numbers;
    for (const ComPortEntry& entry : entries)
        if (const int number = NumberOf(entry.portName); number != 0) numbers.push_back(number);
    return numbers;
}

bool Contains(const std::vector<int>& numbers, int number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// SERIALCOMM maps each serial device to its port name ("\Device\Serial0" = "COM1").
void AppendSerialCommEntries(std::vector<ComPortEntry>& entries) {
    fw::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS)
        return;
    const std::vector<int> interfacePorts = PortNumbersNamed(entries);
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256] = {};
        DWORD nameLength = static_cast<DWORD>(std::size(valueName));
        const LSTATUS status =
            ::RegEnumValueW(key.get(), index, valueName, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;  // not a device name this short; not a port either
        if (status != ERROR_SUCCESS) break;
        ComPortEntry entry{true, {}};
        QueryStringValue(key.get(), valueName, entry.portName);
        const int number = NumberOf(entry.portName);
        if (number == 0 || !Contains(interfacePorts, number)) entries.push_back(std::move(entry));
    }
}

}  // namespace

std::vector<ComPortEntry> CSystemComPortList::Entries() const {
    std::vector<ComPortEntry> entries = InterfaceEntries();
    AppendSerialCommEntries(entries);
    return entries;
}

fw::UniqueFile CSystemComPortList::Open(int portNumber) const { return OpenTesterPort(portNumber); }
