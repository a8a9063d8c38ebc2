#include "database/ConnectionFiles.h"

#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"

#include <cwctype>

namespace {

constexpr unsigned kSaveTries = 3;
constexpr unsigned kSaveWaitMs = 1000;
constexpr unsigned kLastId = 99999999;

std::wstring ProfileOf(const std::wstring& dataFolder, const std::wstring& id) {
    return dataFolder + L"\\" + id + L".profile";
}

}  // namespace

std::wstring ConnectionIdFor(unsigned number) { return fw::Format(L"%.8u", number); }

bool IsPlainConnectionId(const std::wstring& id) {
    if (id.empty() || id == L"." || id == L"..") return false;
    for (const wchar_t c : id) {
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
    }
    return id.find(L"..") == std::wstring::npos;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

std::wstring TrimSpaces(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin])) ++begin;
    while (end > begin && std::iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::vector<std::wstring> ReadConnectionList(const std::wstring& dataFolder) {
    std::vector<std::wstring> ids;
    CKVTKeyFile file;
    file.Open(dataFolder + kConnectionListFile, 1, 0);
    for (unsigned n = 1;; ++n) {
        std::wstring value;
        if (!file.GetValue(fw::Format(L"%u", n), value)) break;
        value = TrimSpaces(value);
        if (value.empty()) break;
        ids.push_back(std::move(value));
    }
    file.SaveRetry(kSaveTries, kSaveWaitMs);
    return ids;
}

bool WriteConnectionList(const std::wstring& dataFolder, const std::vector<std::wstring>& ids) {
    CKVTKeyFile file;
    file.Open(dataFolder + kConnectionListFile, 1, 0);
    unsigned n = 1;
    for (const auto& id : ids) file.SetValue(fw::Format(L"%u", n++), id, CKVTKeyFile::ScrambledMarker);
    file.SetValue(fw::Format(L"%u", n), L"", CKVTKeyFile::ScrambledMarker);
    return file.SaveRetry(kSaveTries, kSaveWaitMs);
}

bool ReadConnectionPath(const std::wstring& dataFolder, const std::wstring& id, std::wstring& path) {
    CKVTKeyFile file;
    return file.ReadValue(kConnectionPathKey, path, ProfileOf(dataFolder, id));
}

bool WriteConnectionPath(const std::wstring& dataFolder, const std::wstring& id, const std::wstring& path) {
    CKVTKeyFile file;
    return file.WriteValue(kConnectionPathKey, path, ProfileOf(dataFolder, id), CKVTKeyFile::ScrambledMarker);
}

std::wstring NextFreeConnectionId(const std::wstring& dataFolder) {
    for (unsigned n = 1; n <= kLastId; ++n) {
        std::wstring id = ConnectionIdFor(n);
        if (!PathExists(ProfileOf(dataFolder, id))) return id;
    }
    return {};
}

bool SameConnectionPath(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}
