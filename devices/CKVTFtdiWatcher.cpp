#include "devices/CKVTFtdiWatcher.h"

#include "framework/WideFormat.h"

#include <array>
#include <utility>

using namespace d2xx;

CKVTFtdiWatcher::CKVTFtdiWatcher(IKVTDeviceEvents& events, std::function<bool()> readerOpen)
    : events_(events), readerOpen_(std::move(readerOpen)) {}

unsigned long CKVTFtdiWatcher::CallMethod(long dispId, std::optional<long>) {
    if (dispId != MethodPoll) return 0;
    AnnounceReaders();
    return 1;
}

void CKVTFtdiWatcher::AnnounceReaders() {
    if (readerOpen_()) return;
    const std::string_view prefix = ReaderDescriptionPrefix;
    for (const FtdiDeviceEntry& device : ListDevices()) {
        // The reader may have been opened by the announcement before.
        if (readerOpen_()) return;
        if ((device.flags & FT_FLAGS_OPENED) || device.serialNumber.empty()) continue;
        if (std::string_view(device.description).substr(0, prefix.size()) != prefix) continue;
        events_.OnDeviceEvent6(fw::FromCodePage(device.serialNumber, CP_ACP),
                               fw::FromCodePage(device.description, CP_ACP), 0);
    }
}

std::vector<FtdiDeviceEntry> CKVTFtdiWatcher::ListDevices() {
    std::vector<FtdiDeviceEntry> devices;
    if (driver_.LoadDriver() != S_OK) return devices;
    if (!driver_.Has(CKVTFtdiWrapper::CreateDeviceInfoList) || !driver_.Has(CKVTFtdiWrapper::GetDeviceInfoDetail))
        return devices;
    DWORD count = 0;
    if (driver_.FtCreateDeviceInfoList(&count) != FT_OK) return devices;
    for (DWORD i = 0; i < count; ++i) {
        std::array<char, SerialNumberSize> serial{};
        std::array<char, DescriptionSize> description{};
        DWORD flags = 0;
        if (driver_.FtGetDeviceInfoDetail(i, &flags, serial.data(), description.data()) != FT_OK) continue;
        serial.back() = '\0';
        description.back() = '\0';
        devices.push_back({flags, serial.data(), description.data()});
    }
    return devices;
}
