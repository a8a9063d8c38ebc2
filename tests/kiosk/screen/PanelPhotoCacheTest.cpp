// The kept panel photos: an entry serves only the photo file, size, last-write time and
// screen height it was made for, a damaged or half-written one serves nothing, unused and
// surplus entries go, and the composer takes a kept photo instead of decoding the file,
// showing the same panel.
#include "database/EmployeeInfo.h"
#include "kiosk/KioskStates.h"
#include "kiosk/screen/CPanelPhotoCache.h"
#include "kiosk/screen/CScreenComposer.h"
#include "tests/kiosk/screen/ScreenTestSupport.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace screen;
using namespace screen_testing;
using testing_support::FileExists;
using testing_support::FilesIn;

namespace {

constexpr float kHeight = 1080;

std::uint64_t Ticks(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

bool SetLastWrite(const std::wstring& path, std::uint64_t ticks) {
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = ::SetFileTime(file, nullptr, nullptr, &time) != FALSE;
    ::CloseHandle(file);
    return set;
}

class PanelPhotoCache : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testing_support::MakeTempFolder(L"panel-photos");
        photos_ = testing_support::MakeTempFolder(L"panel-photo-files");
        photo_ = photos_ + L"\\Иванов.jpg";
        ASSERT_TRUE(SavePicture(*RampPicture(600, 800, 3), photo_, L"image/jpeg"));
    }
    PanelPhotoKey Key(float height = kHeight) const { return *PanelPhotoKeyOf(photo_, height); }
    // A prepared photo of this file, as the composer makes it without a store.
    PreparedPhoto Prepared(float height = kHeight) const {
        Gdiplus::Bitmap decoded(photo_.c_str());
        return PreparedPhoto::FromBitmap(decoded, height);
    }

    std::wstring folder_, photos_, photo_;
};

TEST_F(PanelPhotoCache, AnEntryServesOnlyItsOwnFileAndScreen) {
    const CPanelPhotoCache cache(folder_);
    EXPECT_FALSE(cache.Find(Key()).has_value());
    const PreparedPhoto prepared = Prepared();
    ASSERT_FALSE(prepared.Empty());
    ASSERT_TRUE(cache.Store(Key(), prepared));
    const std::optional<PreparedPhoto> kept = cache.Find(Key());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->X(), prepared.X());
    EXPECT_EQ(kept->Y(), prepared.Y());
    EXPECT_EQ(kept->Width(), prepared.Width());
    EXPECT_EQ(kept->Height(), prepared.Height());
    EXPECT_EQ(kept->Pixels(), prepared.Pixels());

    struct Other {
        const char* name;
        PanelPhotoKey key;
    };
    PanelPhotoKey otherPath = Key(), otherSize = Key(), otherTime = Key();
    otherPath.path += L"x";
    otherSize.size += 1;
    otherTime.lastWrite += 1;
    const Other others[] = {{"another file", otherPath},
                            {"another size", otherSize},
                            {"another last-write time", otherTime},
                            {"another screen height", Key(1024)}};
    for (const Other& o : others) EXPECT_FALSE(cache.Find(o.key).has_value()) << o.name;
    EXPECT_FALSE(PanelPhotoKeyOf(photos_ + L"\\нет.jpg", kHeight).has_value());
}

TEST_F(PanelPhotoCache, ADamagedOrHalfWrittenEntryServesNothing) {
    const CPanelPhotoCache cache(folder_);
    ASSERT_TRUE(cache.Store(Key(), Prepared()));
    const std::vector<std::wstring> names = FilesIn(folder_);
    ASSERT_EQ(names.size(), 1u);
    const std::wstring entry = folder_ + L"\\" + names[0];
    const std::string whole = testing_support::ReadFileBytes(entry);

    // A kill while a newer entry was written leaves its temporary file: the old one serves,
    // and the next purge takes the stray away.
    const std::wstring stray = entry.substr(0, entry.size() - 6) + L".panel-new";
    ASSERT_TRUE(testing_support::WriteFileBytes(stray, whole.substr(0, whole.size() / 3)));
    EXPECT_TRUE(cache.Find(Key()).has_value());
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    cache.Purge(Ticks(now));
    EXPECT_FALSE(FileExists(stray));
    EXPECT_TRUE(FileExists(entry));

    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"cut short", whole.substr(0, whole.size() - 4)},
        {"empty", ""},
        {"a longer tail", whole + "xxxx"},
        {"another key inside", std::string(whole).replace(40, 2, "ZZ")},
    };
    for (const auto& d : damaged) {
        ASSERT_TRUE(testing_support::WriteFileBytes(entry, d.bytes));
        EXPECT_FALSE(cache.Find(Key()).has_value()) << d.name;
    }
}

TEST_F(PanelPhotoCache, UnusedAndSurplusEntriesGo) {
    const PreparedPhoto prepared = Prepared();
    const std::uint64_t entryBytes = prepared.Pixels().size() * 4 + 1024;
    const CPanelPhotoCache cache(folder_, entryBytes * 2);  // room for two
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    const std::uint64_t now = Ticks(nowTime), day = 864000000000ull;
    std::vector<PanelPhotoKey> keys;
    for (float height : {1080.0f, 1024.0f, 768.0f}) {
        keys.push_back(Key(height));
        ASSERT_TRUE(cache.Store(keys.back(), Prepared(height)));
    }
    // Three do not fit in the room of two: the least recently used went.
    EXPECT_EQ(FilesIn(folder_).size(), 2u);
    EXPECT_FALSE(cache.Find(keys[0]).has_value());
    ASSERT_TRUE(cache.Find(keys[1]).has_value());
    ASSERT_TRUE(cache.Find(keys[2]).has_value());

    // Unused for 30 days: gone; used a day less: kept.
    const std::vector<std::wstring> names = FilesIn(folder_);
    ASSERT_EQ(names.size(), 2u);
    ASSERT_TRUE(SetLastWrite(folder_ + L"\\" + names[0], now - 31 * day));
    ASSERT_TRUE(SetLastWrite(folder_ + L"\\" + names[1], now - 29 * day));
    cache.Purge(now);
    EXPECT_EQ(FilesIn(folder_), std::vector<std::wstring>{names[1]});
}

// The kiosk's way: the search leaves the photo to the screen, which decodes it at first
// sight and keeps it; at the next sight the kept one is shown (the file is not decoded:
// here it can no longer be), and the panel is the same.
TEST_F(PanelPhotoCache, TheComposerShowsAKeptPhotoAsItShowedTheDecodedOne) {
    const CPanelPhotoCache cache(folder_);
    EmployeeInfo employee;
    employee.name = L"Иванов Иван";
    employee.employeeId = L"0042";
    employee.photoPath = photo_;
    ScreenModel model;
    model.state = StateReadAlco;
    model.employee = &employee;
    const auto frame = [&](const CPanelPhotoCache* store) {
        CScreenComposer composer;
        composer.SetPhotoStore(store);
        EXPECT_TRUE(composer.Resize(1920, 1080));
        composer.PreparePhoto(employee);
        composer.Render(model);
        return std::vector<std::uint32_t>(composer.Pixels(), composer.Pixels() + 1920 * 1080);
    };
    const std::vector<std::uint32_t> decoded = frame(nullptr);
    const RectF square = PhotoSquare(kHeight);
    EXPECT_NE(decoded[static_cast<size_t>(square.y + 200) * 1920 + 200] & 0xFFFFFF, 0u) << "the photo is shown";
    const std::vector<std::uint32_t> firstSight = frame(&cache);
    EXPECT_EQ(firstSight, decoded);
    EXPECT_EQ(FilesIn(folder_).size(), 1u);

    // Same size and last-write time, but no longer a picture: only the kept photo can show.
    const PanelPhotoKey key = Key();
    ASSERT_TRUE(testing_support::WriteFileBytes(photo_, std::string(static_cast<size_t>(key.size), 'x')));
    ASSERT_TRUE(SetLastWrite(photo_, key.lastWrite));
    EXPECT_EQ(frame(&cache), decoded);

    // A photo replaced since: shown as it is now (here: none, the square is black).
    ASSERT_TRUE(SetLastWrite(photo_, key.lastWrite + 10000000));
    const std::vector<std::uint32_t> replaced = frame(&cache);
    EXPECT_EQ(replaced[static_cast<size_t>(square.y + 200) * 1920 + 200], 0xFF000000u);
}

}  // namespace
