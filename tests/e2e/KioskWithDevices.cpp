// The terminal-with-devices fixture of the end-to-end suites, and the file checks they share.
#include "tests/e2e/KioskWithDevices.h"

#include "database/ConnectionFiles.h"
#include "database/TestStamp.h"
#include "storage/CKVTKeyFile.h"
#include "tests/support/SampleDatabase.h"

namespace testing_support {

void KioskWithDevices::SetUp() {
    ASSERT_TRUE(WipeFolder(DataFolderPath()));
    ::CreateDirectoryW((DataFolderPath().substr(0, DataFolderPath().rfind(L'\\'))).c_str(), nullptr);
    ::CreateDirectoryW(DataFolderPath().c_str(), nullptr);
    work_ = MakeTempFolder(L"kiosk-devices");
    const std::wstring database = work_ + L"\\База";
    IndexReport report;
    ASSERT_TRUE(WriteSampleDatabase(database, DemoEmployees(), &report))
        << report.unreadable.size() << " unreadable, " << report.employees
        << " employees, error: " << WideToUtf8(report.error);
    ASSERT_TRUE(WriteConnectionList(DataFolderPath(), {L"00000001"}));
    ASSERT_TRUE(WriteConnectionPath(DataFolderPath(), L"00000001", database));

    folder_ = PrepareProgramFolder(L"kiosk-devices-program",
                                   {L"Ebrodex.exe", L"gfx\\background1.jpg", L"gfx\\background2.jpg"});
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(::CopyFileW(Utf8ToWide(EBX_FTD2XX_SIM_DLL).c_str(), (folder_ + L"\\ftd2xx.dll").c_str(), FALSE));
    log_ = folder_ + L"\\Ebrodex.log";
    liveLog_ = LiveLog(log_);
    feed_ = work_ + L"\\reader-feed.txt";
    config_ = work_ + L"\\ftd2xx-sim.txt";
    ASSERT_TRUE(WriteFileBytes(feed_, ""));
    SetReader("");

    ASSERT_TRUE(tester_.Connected());
    for (const char* port : kTesterPorts) ASSERT_TRUE(tester_.Set(port, "lamp none"));
}

void KioskWithDevices::TearDown() {
    kiosk_.Terminate();
    for (const char* port : kTesterPorts) {
        tester_.Set(port, "plug");
        tester_.Set(port, "demo");
    }
    WipeFolder(folder_);
    WipeFolder(work_);
    WipeFolder(DataFolderPath());
}

::testing::AssertionResult KioskWithDevices::LogShows(std::initializer_list<const wchar_t*> messages, DWORD timeoutMs) {
    for (const wchar_t* message : messages) {
        const bool found = WaitUntil(
            [&] {
                const std::wstring& text = liveLog_.Text();
                const size_t at = text.find(std::wstring(L":\t") + message + L"\r\n", logPosition_);
                if (at == std::wstring::npos) return false;
                logPosition_ = at + 1;
                return true;
            },
            timeoutMs, logPollMs_);
        if (!found)
            return ::testing::AssertionFailure()
                   << "no \"" << WideToUtf8(message) << "\" after position " << logPosition_ << " of the log:\n"
                   << WideToUtf8(ReadUtf16File(log_));
    }
    return ::testing::AssertionSuccess();
}

bool KioskWithDevices::WaitForQuietLog() {
    ULONGLONG size = 0, since = ::GetTickCount64();
    return WaitUntil(
        [&] {
            WIN32_FILE_ATTRIBUTE_DATA status{};
            if (!::GetFileAttributesExW(log_.c_str(), GetFileExInfoStandard, &status)) return false;
            const ULONGLONG now = (static_cast<ULONGLONG>(status.nFileSizeHigh) << 32) | status.nFileSizeLow;
            if (now != size) {
                size = now;
                since = ::GetTickCount64();
            }
            return ::GetTickCount64() - since >= 1000;
        },
        30000, 100);
}

std::wstring ProfileValue(const std::wstring& path, const wchar_t* key) {
    CKVTKeyFile file;
    std::wstring value;
    return file.ReadValue(key, value, path) ? value : L"<missing>";
}

bool IsRecentStamp(const std::wstring& text) {
    SYSTEMTIME stamp{}, now{};
    FILETIME stampTime{}, nowTime{};
    ::GetLocalTime(&now);
    if (!ParseTestStamp(text, stamp) || !::SystemTimeToFileTime(&stamp, &stampTime) ||
        !::SystemTimeToFileTime(&now, &nowTime)) {
        return false;
    }
    const auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    const long long age = ticks(nowTime) - ticks(stampTime);
    return text.size() == 14 && age >= -10000000LL && age < 600LL * 10000000LL;
}

std::wstring PhotoOfDaysAgo(int days) {
    FILETIME time{};
    ::GetSystemTimeAsFileTime(&time);
    ULARGE_INTEGER value{{time.dwLowDateTime, time.dwHighDateTime}};
    value.QuadPart -= static_cast<unsigned long long>(days) * 864000000000ULL;
    const FILETIME then{value.LowPart, value.HighPart};
    FILETIME local{};
    SYSTEMTIME stamp{};
    ::FileTimeToLocalFileTime(&then, &local);
    ::FileTimeToSystemTime(&local, &stamp);
    return FormatTestStamp(stamp) + L".ebrodex.png";
}

}  // namespace testing_support
