// A stand-in for the FTDI D2XX driver library, for tests and demos on machines
// without FTDI hardware. It presents the card readers that a configuration file
// names (environment variable EBX_FTD2XX_SIM), one line per item:
//
//   device|SERIAL|DESCRIPTION|FEED FILE|OPTIONS
//   log|CALL LOG FILE
//
// The feed file is what the reader "sends": bytes appended to it arrive as
// received data. OPTIONS, separated by spaces: "absent" (unplugged: not listed,
// cannot be opened, an open handle fails), "busy" (held by another program),
// "starting" (listed, but refuses to open), "failread" (FT_Read fails),
// "failqueue" (FT_GetQueueStatus fails),
// "opendelay=N" (each FT_OpenEx takes N ms before it answers).
// The file is read again on every call, so a test changes the world by
// rewriting it; from another process, replace it whole (write a new file and
// rename it over the old one), so no call ever sees half a file. The call log
// gets one line per opening and configuring call.
#include "devices/D2xx.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace d2xx;

namespace {

struct Device {
    std::string serial;
    std::string description;
    std::string feed;
    bool absent = false;
    bool busy = false;
    bool starting = false;
    bool failRead = false;
    bool failQueue = false;
    DWORD openDelayMs = 0;
};

struct Config {
    std::vector<Device> devices;
    std::string logPath;
};

struct OpenDevice {
    std::string serial;
    std::string feed;
    std::int64_t offset = 0;
    bool lost = false;
};

std::mutex g_lock;
std::map<std::uintptr_t, OpenDevice> g_open;
std::uintptr_t g_nextHandle = 0x5100;
std::vector<Device> g_listed;

HANDLE OpenShared(const std::string& path) {
    // A writer holding the file exclusively lets go within moments.
    for (int attempt = 0;; ++attempt) {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt == 100) return f;
        Sleep(2);
    }
}

std::string ReadWholeFile(const std::string& path) {
    HANDLE f = OpenShared(path);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(f);
    return text;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

void ApplyOptions(Device& d, const std::string& options) {
    for (const std::string& o : Split(options, ' ')) {
        if (o == "absent") d.absent = true;
        if (o == "busy") d.busy = true;
        if (o == "starting") d.starting = true;
        if (o == "failread") d.failRead = true;
        if (o == "failqueue") d.failQueue = true;
        if (o.rfind("opendelay=", 0) == 0) d.openDelayMs = std::strtoul(o.c_str() + 10, nullptr, 10);
    }
}

Config LoadConfig() {
    Config config;
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("EBX_FTD2XX_SIM", path, MAX_PATH) == 0) return config;
    std::istringstream in(ReadWholeFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = Split(line, '|');
        if (f.size() >= 2 && f[0] == "log") config.logPath = f[1];
        if (f.size() < 4 || f[0] != "device") continue;
        Device d{f[1], f[2], f[3]};
        if (f.size() >= 5) ApplyOptions(d, f[4]);
        config.devices.push_back(d);
    }
    return config;
}

const Device* FindDevice(const Config& config, const std::string& serial) {
    for (const Device& d : config.devices)
        if (d.serial == serial && !d.absent) return &d;
    return nullptr;
}

void LogCall(const Config& config, const std::string& text) {
    if (config.logPath.empty()) return;
    HANDLE f = CreateFileA(config.logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(f);
}

std::int64_t FeedSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool IsOpenInProcess(const std::string& serial) {
    for (const auto& [handle, open] : g_open)
        if (open.serial == serial) return true;
    return false;
}

// The open device behind a handle, checked against the present configuration.
OpenDevice* Live(FT_HANDLE handle, const Config& config, FT_STATUS& status, const Device** device = nullptr) {
    const auto it = g_open.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_open.end()) {
        status = FT_INVALID_HANDLE;
        return nullptr;
    }
    const Device* d = FindDevice(config, it->second.serial);
    if (!d) it->second.lost = true;
    if (it->second.lost) {
        status = FT_IO_ERROR;
        return nullptr;
    }
    if (device) *device = d;
    status = FT_OK;
    return &it->second;
}

FT_STATUS Configuring(FT_HANDLE handle, const std::string& call) {
    std::lock_guard lock(g_lock);
    const Config config = LoadConfig();
    FT_STATUS status = FT_OK;
    OpenDevice* open = Live(handle, config, status);
    if (!open) return status;
    LogCall(config, call);
    return FT_OK;
}

}  // namespace

extern "C" {

FT_STATUS WINAPI FT_OpenEx(PVOID arg, DWORD flags, FT_HANDLE* handle) {
    if (!arg || !handle || flags != FT_OPEN_BY_SERIAL_NUMBER) return FT_INVALID_PARAMETER;
    const std::string serial = static_cast<const char*>(arg);
    DWORD delay = 0;
    {
        std::lock_guard lock(g_lock);
        const Config config = LoadConfig();
        if (const Device* d = FindDevice(config, serial)) delay = d->openDelayMs;
    }
    if (delay) Sleep(delay);
    std::lock_guard lock(g_lock);
    const Config config = LoadConfig();
    const Device* d = FindDevice(config, serial);
    LogCall(config, "FT_OpenEx " + serial);
    if (!d) return FT_DEVICE_NOT_FOUND;
    if (d->busy || d->starting || IsOpenInProcess(serial)) return FT_DEVICE_NOT_OPENED;
    const std::uintptr_t h = ++g_nextHandle;
    g_open[h] = OpenDevice{serial, d->feed, FeedSize(d->feed), false};
    *handle = reinterpret_cast<FT_HANDLE>(h);
    return FT_OK;
}

FT_STATUS WINAPI FT_Close(FT_HANDLE handle) {
    std::lock_guard lock(g_lock);
    const auto it = g_open.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_open.end()) return FT_INVALID_HANDLE;
    g_open.erase(it);
    LogCall(LoadConfig(), "FT_Close");
    return FT_OK;
}

FT_STATUS WINAPI FT_ResetPort(FT_HANDLE handle) { return Configuring(handle, "FT_ResetPort"); }

FT_STATUS WINAPI FT_Purge(FT_HANDLE handle, ULONG mask) {
    std::lock_guard lock(g_lock);
    const Config config = LoadConfig();
    FT_STATUS status = FT_OK;
    OpenDevice* open = Live(handle, config, status);
    if (!open) return status;
    if (mask & FT_PURGE_RX) open->offset = FeedSize(open->feed);
    LogCall(config, "FT_Purge " + std::to_string(mask));
    return FT_OK;
}

FT_STATUS WINAPI FT_SetBaudRate(FT_HANDLE handle, ULONG baud) {
    return Configuring(handle, "FT_SetBaudRate " + std::to_string(baud));
}

FT_STATUS WINAPI FT_SetTimeouts(FT_HANDLE handle, ULONG readMs, ULONG writeMs) {
    return Configuring(handle, "FT_SetTimeouts " + std::to_string(readMs) + " " + std::to_string(writeMs));
}

FT_STATUS WINAPI FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) {
    if (!rxBytes) return FT_INVALID_PARAMETER;
    std::lock_guard lock(g_lock);
    const Config config = LoadConfig();
    FT_STATUS status = FT_OK;
    const Device* device = nullptr;
    OpenDevice* open = Live(handle, config, status, &device);
    if (!open) return status;
    if (device->failQueue) return FT_IO_ERROR;
    const std::int64_t waiting = FeedSize(open->feed) - open->offset;
    *rxBytes = waiting > 0 ? static_cast<DWORD>(waiting) : 0;
    return FT_OK;
}

FT_STATUS WINAPI FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read) {
    if (!buffer || !read) return FT_INVALID_PARAMETER;
    *read = 0;
    std::lock_guard lock(g_lock);
    const Config config = LoadConfig();
    FT_STATUS status = FT_OK;
    const Device* device = nullptr;
    OpenDevice* open = Live(handle, config, status, &device);
    if (!open) return status;
    if (device->failRead) return FT_IO_ERROR;
    HANDLE f = OpenShared(open->feed);
    if (f == INVALID_HANDLE_VALUE) return FT_OK;
    LARGE_INTEGER at{};
    at.QuadPart = open->offset;
    DWORD got = 0;
    if (SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && ReadFile(f, buffer, toRead, &got, nullptr)) {
        open->offset += got;
        *read = got;
    }
    CloseHandle(f);
    return FT_OK;
}

FT_STATUS WINAPI FT_CreateDeviceInfoList(LPDWORD numDevs) {
    if (!numDevs) return FT_INVALID_PARAMETER;
    std::lock_guard lock(g_lock);
    g_listed.clear();
    for (const Device& d : LoadConfig().devices)
        if (!d.absent) g_listed.push_back(d);
    *numDevs = static_cast<DWORD>(g_listed.size());
    return FT_OK;
}

FT_STATUS WINAPI FT_GetDeviceInfoDetail(DWORD index, LPDWORD flags, LPDWORD type, LPDWORD id, LPDWORD locId,
                                        LPVOID serialNumber, LPVOID description, FT_HANDLE* handle) {
    std::lock_guard lock(g_lock);
    if (index >= g_listed.size()) return FT_DEVICE_NOT_FOUND;
    const Device& d = g_listed[index];
    // As the driver lists a device that is open: flag set, no serial number or description.
    const bool opened = d.busy || IsOpenInProcess(d.serial);
    if (flags) *flags = opened ? FT_FLAGS_OPENED : 0;
    if (type) *type = 5;  // FT232R
    if (id) *id = 0x04036001;
    if (locId) *locId = 0x11 + index;
    if (serialNumber) lstrcpynA(static_cast<char*>(serialNumber), opened ? "" : d.serial.c_str(), SerialNumberSize);
    if (description) lstrcpynA(static_cast<char*>(description), opened ? "" : d.description.c_str(), DescriptionSize);
    if (handle) *handle = nullptr;
    return FT_OK;
}

// Looked up by the terminal and never called: present so the library is complete.
FT_HANDLE WINAPI FT_W32_CreateFile(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    return INVALID_HANDLE_VALUE;
}
BOOL WINAPI FT_W32_CloseHandle(FT_HANDLE) { return FALSE; }
FT_STATUS WINAPI FT_SetLatencyTimer(FT_HANDLE, UCHAR) { return FT_NOT_SUPPORTED; }
BOOL WINAPI FT_W32_SetupComm(FT_HANDLE, DWORD, DWORD) { return FALSE; }
BOOL WINAPI FT_W32_SetCommMask(FT_HANDLE, ULONG) { return FALSE; }
BOOL WINAPI FT_W32_PurgeComm(FT_HANDLE, DWORD) { return FALSE; }
BOOL WINAPI FT_W32_SetCommTimeouts(FT_HANDLE, LPVOID) { return FALSE; }
BOOL WINAPI FT_W32_GetCommState(FT_HANDLE, LPVOID) { return FALSE; }
BOOL WINAPI FT_W32_SetCommState(FT_HANDLE, LPVOID) { return FALSE; }
BOOL WINAPI FT_W32_EscapeCommFunction(FT_HANDLE, DWORD) { return FALSE; }
BOOL WINAPI FT_W32_WriteFile(FT_HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
DWORD WINAPI FT_W32_GetLastError(FT_HANDLE) { return ERROR_NOT_SUPPORTED; }
BOOL WINAPI FT_W32_GetOverlappedResult(FT_HANDLE, LPOVERLAPPED, LPDWORD, BOOL) { return FALSE; }
BOOL WINAPI FT_W32_ClearCommError(FT_HANDLE, LPDWORD, LPVOID) { return FALSE; }
BOOL WINAPI FT_W32_ReadFile(FT_HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
BOOL WINAPI FT_W32_WaitCommEvent(FT_HANDLE, PULONG, LPOVERLAPPED) { return FALSE; }
FT_STATUS WINAPI FT_GetDeviceInfo(FT_HANDLE, LPVOID, LPDWORD, PCHAR, PCHAR, LPVOID) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_Write(FT_HANDLE, LPVOID, DWORD, LPDWORD) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_SetDataCharacteristics(FT_HANDLE, UCHAR, UCHAR, UCHAR) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_SetFlowControl(FT_HANDLE, USHORT, UCHAR, UCHAR) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_ClrDtr(FT_HANDLE) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_ClrRts(FT_HANDLE) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_EE_Read(FT_HANDLE, LPVOID) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_EE_Program(FT_HANDLE, LPVOID) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_EE_UASize(FT_HANDLE, LPDWORD) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_EE_UARead(FT_HANDLE, PUCHAR, DWORD, LPDWORD) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_EE_UAWrite(FT_HANDLE, PUCHAR, DWORD) { return FT_NOT_SUPPORTED; }
FT_STATUS WINAPI FT_CyclePort(FT_HANDLE) { return FT_NOT_SUPPORTED; }

}  // extern "C"
