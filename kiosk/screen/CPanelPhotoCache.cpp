#include "kiosk/screen/CPanelPhotoCache.h"

#include "framework/Handles.h"
#include "framework/WideFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace screen {

namespace {

constexpr std::uint32_t kMagic = 0x50505845;  // "EXPP"
constexpr std::uint32_t kVersion = 1;
constexpr wchar_t kEntryExtension[] = L".panel";
constexpr wchar_t kTemporaryExtension[] = L".panel-new";
constexpr std::uint64_t kTicksPerDay = 864000000000ull;  // FILETIME units

struct EntryHeader {
    std::uint32_t magic, version, keyChars;
    std::int32_t x, y, width, height;
    float screenHeight;
};

std::uint64_t Ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::uint64_t NowTicks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

// FNV-1a over the key's text: the name only spreads the entries, the key inside decides.
std::uint64_t NameHash(const std::wstring& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool ReadWhole(const std::wstring& path, std::vector<char>& bytes, std::uint64_t limit) {
    const fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > limit)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        return false;
    // Used now: the purge counts the days since an entry last served.
    const FILETIME now = FileTimeOf(NowTicks());
    ::SetFileTime(file.get(), nullptr, nullptr, &now);
    return true;
}

bool WriteWhole(const std::wstring& path, const std::vector<char>& bytes) {
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.valid() && ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size() && ::FlushFileBuffers(file.get());
}

struct FolderEntry {
    std::wstring path;
    std::uint64_t size = 0, lastWrite = 0;
};

std::vector<FolderEntry> EntriesIn(const std::wstring& folder, const wchar_t* extension) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found{};
    const fw::UniqueFind find(::FindFirstFileW((folder + L"\\*" + extension).c_str(), &found));
    if (!find.valid()) return entries;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        entries.push_back(FolderEntry{folder + L"\\" + found.cFileName,
                                      (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                                      Ticks(found.ftLastWriteTime)});
    } while (::FindNextFileW(find.get(), &found));
    return entries;
}

}  // namespace

std::wstring PanelPhotoKey::Text() const {
    std::uint32_t heightBits = 0;
    std::memcpy(&heightBits, &screenHeight, sizeof(heightBits));
    return fw::Format(L"%s|%I64u|%I64u|%08X", path.c_str(), size, lastWrite, heightBits);
}

std::optional<PanelPhotoKey> PanelPhotoKeyOf(const std::wstring& path, float screenHeight) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return PanelPhotoKey{path, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                         Ticks(data.ftLastWriteTime), screenHeight};
}

std::wstring CPanelPhotoCache::EntryPath(const PanelPhotoKey& key) const {
    return folder_ + fw::Format(L"\\%016I64X", NameHash(key.Text())) + kEntryExtension;
}

std::optional<PreparedPhoto> CPanelPhotoCache::Find(const PanelPhotoKey& key) const {
    std::vector<char> bytes;
    if (!ReadWhole(EntryPath(key), bytes, limitBytes_)) return std::nullopt;
    EntryHeader header{};
    if (bytes.size() < sizeof(header)) return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof(header));
    const std::wstring text = key.Text();
    if (header.magic != kMagic || header.version != kVersion || header.keyChars != text.size() || header.width <= 0 ||
        header.height <= 0)
        return std::nullopt;
    const size_t keyBytes = text.size() * sizeof(wchar_t);
    const size_t pixelCount = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
    if (bytes.size() != sizeof(header) + keyBytes + pixelCount * sizeof(std::uint32_t) ||
        std::memcmp(bytes.data() + sizeof(header), text.data(), keyBytes) != 0)
        return std::nullopt;
    std::vector<std::uint32_t> pixels(pixelCount);
    std::memcpy(pixels.data(), bytes.data() + sizeof(header) + keyBytes, pixelCount * sizeof(std::uint32_t));
    PreparedPhoto photo =
        PreparedPhoto::FromKept(header.x, header.y, header.width, header.height, key.screenHeight, std::move(pixels));
    if (photo.Empty()) return std::nullopt;
    return photo;
}

bool CPanelPhotoCache::Store(const PanelPhotoKey& key, const PreparedPhoto& photo) const {
    if (photo.Empty()) return false;
    ::CreateDirectoryW(folder_.c_str(), nullptr);
    const std::wstring text = key.Text();
    const EntryHeader header{kMagic,         kVersion,        static_cast<std::uint32_t>(text.size()),
                             photo.X(),      photo.Y(),       photo.Width(),
                             photo.Height(), key.screenHeight};
    const size_t keyBytes = text.size() * sizeof(wchar_t);
    const size_t pixelBytes = photo.Pixels().size() * sizeof(std::uint32_t);
    std::vector<char> bytes(sizeof(header) + keyBytes + pixelBytes);
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(header), text.data(), keyBytes);
    std::memcpy(bytes.data() + sizeof(header) + keyBytes, photo.Pixels().data(), pixelBytes);
    const std::wstring entry = EntryPath(key);
    const std::wstring temporary = entry.substr(0, entry.size() - wcslen(kEntryExtension)) + kTemporaryExtension;
    const bool stored = WriteWhole(temporary, bytes) &&
                        ::MoveFileExW(temporary.c_str(), entry.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!stored) ::DeleteFileW(temporary.c_str());
    Purge(NowTicks());
    return stored;
}

void CPanelPhotoCache::Purge(std::uint64_t now) const {
    for (const FolderEntry& stray : EntriesIn(folder_, kTemporaryExtension)) ::DeleteFileW(stray.path.c_str());
    std::vector<FolderEntry> entries = EntriesIn(folder_, kEntryExtension);
    const std::uint64_t oldest = now > kUnusedDays * kTicksPerDay ? now - kUnusedDays * kTicksPerDay : 0;
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.lastWrite > b.lastWrite; });
    std::uint64_t kept = 0;
    for (const FolderEntry& entry : entries) {
        if (entry.lastWrite >= oldest && kept + entry.size <= limitBytes_) {
            kept += entry.size;
            continue;
        }
        ::DeleteFileW(entry.path.c_str());
    }
}

}  // namespace screen
