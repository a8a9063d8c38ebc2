#pragma once
// Employee photos as the panel shows them, kept in a folder of the terminal's own data,
// so an employee seen before costs no decoding of a photo of megapixels. An entry is
// found by the photo file's full path, size and last-write time and the screen height it
// was made for: a photo replaced or touched since is a new entry. Entries not used for
// 30 days go, as old test photos do, and the least recently used go while the folder
// holds more than its limit. Runs on the window thread; each entry is written beside its
// place and renamed into it, so a kill leaves the old entry, the new one or a stray
// temporary file that the next purge takes away, never half an entry.
#include "kiosk/screen/PreparedPhoto.h"

#include <cstdint>
#include <optional>
#include <string>

namespace screen {

struct PanelPhotoKey {
    std::wstring path;
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0;  // FILETIME
    float screenHeight = 0;
    std::wstring Text() const;
};

// The key of the photo file as it is now; none when the file cannot be found.
std::optional<PanelPhotoKey> PanelPhotoKeyOf(const std::wstring& path, float screenHeight);

class CPanelPhotoCache {
public:
    static constexpr std::uint64_t kDefaultLimitBytes = 128ull << 20;
    static constexpr unsigned kUnusedDays = 30;

    explicit CPanelPhotoCache(std::wstring folder, std::uint64_t limitBytes = kDefaultLimitBytes)
        : folder_(std::move(folder)), limitBytes_(limitBytes) {}

    // The photo kept for the key, marked as used now; none when there is no sound entry.
    std::optional<PreparedPhoto> Find(const PanelPhotoKey& key) const;
    // Keeps the photo for the key, then purges; false when it could not be written.
    bool Store(const PanelPhotoKey& key, const PreparedPhoto& photo) const;
    // Takes away entries unused for kUnusedDays before `now`, stray temporary files, and
    // the least recently used entries while the rest pass the limit.
    void Purge(std::uint64_t now) const;

    const std::wstring& Folder() const { return folder_; }

private:
    std::wstring EntryPath(const PanelPhotoKey& key) const;

    std::wstring folder_;
    std::uint64_t limitBytes_;
};

}  // namespace screen
