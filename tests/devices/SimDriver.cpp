#include "tests/devices/SimDriver.h"

#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return ts::ParentFolder(path);
}

bool AppendBytes(const std::wstring& path, const std::string& bytes) {
    const fw::UniqueFile file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace

SimDriver::SimDriver(const std::wstring& variant) {
    folder_ = ts::MakeTempFolder(L"ftd2xx-sim");
    ::SetDllDirectoryW((ExeFolder() + L"\\ftd2xx\\" + variant).c_str());
    ::SetEnvironmentVariableW(L"EBX_FTD2XX_SIM", (folder_ + L"\\sim.cfg").c_str());
    WriteConfig();
}

SimDriver::~SimDriver() {
    ::SetEnvironmentVariableW(L"EBX_FTD2XX_SIM", nullptr);
    ::SetDllDirectoryW(nullptr);
}

void SimDriver::AddDevice(const std::string& serial, const std::string& description, const std::string& options) {
    devices_[serial] = {description, options};
    ts::WriteFileBytes(fw::FromCodePage(FeedPath(serial), CP_ACP), {});
    WriteConfig();
}

void SimDriver::SetOptions(const std::string& serial, const std::string& options) {
    devices_[serial].options = options;
    WriteConfig();
}

void SimDriver::Send(const std::string& serial, const std::string& bytes) {
    ASSERT_TRUE(AppendBytes(fw::FromCodePage(FeedPath(serial), CP_ACP), bytes));
}

std::string SimDriver::CallLog() const { return ts::ReadFileBytes(folder_ + L"\\calls.log"); }

std::string SimDriver::FeedPath(const std::string& serial) const {
    return fw::ToCodePage(folder_, CP_ACP) + "\\" + serial + ".feed";
}

void SimDriver::WriteConfig() const {
    std::string config = "log|" + fw::ToCodePage(folder_, CP_ACP) + "\\calls.log\r\n";
    for (const auto& [serial, device] : devices_)
        config +=
            "device|" + serial + "|" + device.description + "|" + FeedPath(serial) + "|" + device.options + "\r\n";
    ASSERT_TRUE(ts::WriteFileBytes(folder_ + L"\\sim.cfg", config));
}
