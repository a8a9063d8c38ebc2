#include "kiosk/status/AlertRecord.h"

#include "framework/WideFormat.h"
#include "kiosk/status/TerminalStatus.h"
#include "storage/CKVTKeyFile.h"

#include <utility>

namespace {

constexpr wchar_t kStampKey[] = L"Stamp";
constexpr wchar_t kTimeKey[] = L"Time";
constexpr wchar_t kComputerKey[] = L"Computer";
constexpr wchar_t kNameKey[] = L"Employee";
constexpr wchar_t kIdKey[] = L"EmployeeId";
constexpr wchar_t kPhotoKey[] = L"Photo";

std::wstring Value(const CKVTKeyFile& file, const wchar_t* key) {
    std::wstring value;
    file.GetValue(key, value);
    return value;
}

std::string JsonString(const std::wstring& text) {
    std::wstring escaped = L"\"";
    for (const wchar_t c : text) {
        switch (c) {
            case L'"': escaped += L"\\\""; break;
            case L'\\': escaped += L"\\\\"; break;
            case L'\n': escaped += L"\\n"; break;
            case L'\r': escaped += L"\\r"; break;
            case L'\t': escaped += L"\\t"; break;
            default:
                if (c < 0x20) {
                    escaped += fw::Format(L"\\u%04x", static_cast<unsigned>(c));
                } else {
                    escaped += c;
                }
        }
    }
    escaped += L'"';
    return fw::ToCodePage(escaped, CP_UTF8);
}

}  // namespace

std::wstring AlertFileName(const AlertRecord& alert) {
    return FileNamePart(alert.stamp) + L"-" + FileNamePart(alert.computer) + kAlertExtension;
}

bool WriteAlertFile(const std::wstring& path, const AlertRecord& alert) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    const std::pair<const wchar_t*, const std::wstring*> entries[] = {
        {kStampKey, &alert.stamp},       {kTimeKey, &alert.time},     {kComputerKey, &alert.computer},
        {kNameKey, &alert.employeeName}, {kIdKey, &alert.employeeId}, {kPhotoKey, &alert.photo},
    };
    for (const auto& [key, value] : entries) file.SetValue(key, *value, CKVTKeyFile::PlainMarker);
    const bool saved = file.Save();
    file.Clear();
    return saved;
}

bool ReadAlertFile(const std::wstring& path, AlertRecord& alert) {
    CKVTKeyFile file;
    if (!file.Open(path, 1, 0)) return false;
    AlertRecord read{Value(file, kStampKey), Value(file, kTimeKey), Value(file, kComputerKey),
                     Value(file, kNameKey),  Value(file, kIdKey),   Value(file, kPhotoKey)};
    file.Clear();
    if (read.stamp.empty() || read.computer.empty()) return false;
    alert = std::move(read);
    return true;
}

std::string AlertJson(const AlertRecord& alert) {
    return "{\"id\":" + JsonString(AlertFileName(alert)) + ",\"stamp\":" + JsonString(alert.stamp) +
           ",\"time\":" + JsonString(alert.time) + ",\"terminal\":" + JsonString(alert.computer) +
           ",\"employee\":" + JsonString(alert.employeeName) + ",\"employeeId\":" + JsonString(alert.employeeId) +
           ",\"photo\":" + JsonString(alert.photo) + "}";
}
