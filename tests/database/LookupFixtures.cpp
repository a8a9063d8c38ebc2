#include "tests/database/LookupFixtures.h"

#include "database/EmployeeLookup.h"
#include "database/TestPhoto.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/CKVTKeyFile.h"

namespace {

bool MakeFolders(const std::wstring& path) {
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos && slash > 2 && !MakeFolders(path.substr(0, slash))) return false;
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

bool WritePatientProfile(const std::wstring& folder, const ProfileEntries& entries, bool scrambled) {
    if (!MakeFolders(folder)) return false;
    const std::wstring path = folder + L"\\" + kPatientProfileFile;
    ::DeleteFileW(path.c_str());
    CKVTKeyFile profile;
    profile.Open(path, 1, 0);
    const auto marker = scrambled ? CKVTKeyFile::ScrambledMarker : CKVTKeyFile::PlainMarker;
    for (const auto& [key, value] : entries) profile.SetValue(key, value, marker);
    return profile.SaveRetry(3, 100);
}

ProfileEntries ReadProfileEntries(const std::wstring& path, unsigned* marker) {
    // The raw file: the form marker, then the lines (unscrambled when needed).
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::wstring text(::GetFileSize(file, nullptr) / 2, L'\0');
    DWORD got = 0;
    ::ReadFile(file, text.data(), static_cast<DWORD>(text.size() * 2), &got, nullptr);
    ::CloseHandle(file);
    if (text.empty()) return {};
    if (marker) *marker = text[0];
    if (text[0] == CKVTKeyFile::ScrambledMarker) CKVTKeyFile().Scramble(text.data() + 1, text.size() - 1);
    ProfileEntries entries;
    size_t start = 1;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        const size_t equals = line.find(L'=');
        if (equals != std::wstring::npos) entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        start = end + 2;
    }
    return entries;
}

std::wstring ProfileValue(const std::wstring& path, const std::wstring& key) {
    for (const auto& [k, v] : ReadProfileEntries(path))
        if (k == key) return v;
    return L"<missing>";
}

bool WriteSolidPng(const std::wstring& path, int width, int height, Gdiplus::ARGB colour) {
    Gdiplus::Bitmap picture(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(colour));
    CLSID png{};
    return GetPngEncoder(png) >= 0 && picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

ConnectionItem& TestConnections::Add(const std::wstring& folder, const std::vector<CardIndexRecord>& records) {
    const std::wstring id = fw::Format(L"%.8u", static_cast<unsigned>(items_.size() + 1));
    items_.push_back(std::make_unique<ConnectionItem>(id, folder, dataFolder_));
    ConnectionItem& item = *items_.back();
    WriteCardIndexFile(dataFolder_ + L"\\" + item.IndexFileName(), BuildCardIndexFile(records));
    item.state = Connected;
    item.index.Load(item.IndexFileName());
    return item;
}
