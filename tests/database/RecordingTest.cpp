// Recording a test in the employee's folder: the stamp, the data files of a positive
// result, the result in "patient.profile" and the purge of old photos, on real files.
#include "database/PatientProfileResult.h"
#include "database/PhotoPurge.h"
#include "database/TestDataFiles.h"
#include "database/TestStamp.h"

#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/database/LookupFixtures.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, 0};
}

SYSTEMTIME Shifted(const SYSTEMTIME& time, long long seconds) {
    FILETIME file{};
    ::SystemTimeToFileTime(&time, &file);
    ULARGE_INTEGER value{};
    value.LowPart = file.dwLowDateTime;
    value.HighPart = file.dwHighDateTime;
    value.QuadPart += seconds * 10000000LL;
    file = {value.LowPart, value.HighPart};
    SYSTEMTIME shifted{};
    ::FileTimeToSystemTime(&file, &shifted);
    return shifted;
}

ULONGLONG Elapsed(ULONGLONG start) { return ::GetTickCount64() - start; }

TEST(TestStamp, FormatAndParse) {
    EXPECT_EQ(FormatTestStamp(Time(2026, 3, 1, 9, 5, 7)), L"01032026090507");
    EXPECT_EQ(FormatTestStamp(Time(1999, 12, 31, 23, 59, 59)), L"31121999235959");
    SYSTEMTIME parsed{};
    ASSERT_TRUE(ParseTestStamp(L"01032026090507", parsed));
    EXPECT_EQ(FormatTestStamp(parsed), L"01032026090507");
    ASSERT_TRUE(ParseTestStamp(L"29022024000000.ebrodex", parsed)) << "only the first 14 characters count";
    for (const wchar_t* bad : {L"", L"0103202609050", L"31042026090507", L"29022025090507", L"01132026090507",
                               L"01032026240000", L"01032026096000", L"00032026090507", L"abcdefghijklmn"}) {
        EXPECT_FALSE(ParseTestStamp(bad, parsed)) << WideToUtf8(bad);
    }
}

TEST(TestStamp, WholeDaysRoundToTheHalfSecondThenTruncate) {
    const SYSTEMTIME from = Time(2026, 1, 1, 12, 0, 0);
    const struct {
        long long seconds;
        long long days;
    } cases[] = {{0, 0}, {86399, 0}, {86400, 1}, {31 * 86400, 31}, {31 * 86400 - 3600, 30}, {-86400, -1}};
    for (const auto& c : cases) EXPECT_EQ(WholeDaysBetween(from, Shifted(from, c.seconds)), c.days) << c.seconds;
    // 23:59:59.8 rounds to a whole day.
    SYSTEMTIME almost = Shifted(from, 86399);
    almost.wMilliseconds = 800;
    EXPECT_EQ(WholeDaysBetween(from, almost), 1);
    almost.wMilliseconds = 700;
    EXPECT_EQ(WholeDaysBetween(from, almost), 0);
}

class RecordingFiles : public ::testing::Test {
protected:
    TestFolder folder_{L"recording"};
};

TEST_F(RecordingFiles, DataFilesOfAPositiveResult) {
    const std::wstring measure = folder_ / L"01032026090507.measure";
    ASSERT_TRUE(WriteAlcoholDataFiles(measure, 1));
    const std::string record = ReadFileBytes(measure);
    ASSERT_EQ(record.size(), 27u);
    EXPECT_EQ(record.substr(16, 4), std::string("\x00\x00\x80\x3F", 4)) << "alcohol value 1.0";
    EXPECT_EQ(record.substr(24, 3), std::string("\x03\x00\x00", 3));

    const std::string product = ReadFileBytes(folder_ / L"01032026090507.quodex");
    ASSERT_GT(product.size(), 7u);
    EXPECT_EQ(product.substr(3, 4), std::string(4, '\0')) << "empty payload";
    unsigned char inflated[16];
    uLongf length = sizeof(inflated);
    EXPECT_EQ(uncompress(inflated, &length, reinterpret_cast<const Bytef*>(product.data() + 7),
                         static_cast<uLong>(product.size() - 7)),
              Z_OK);
    EXPECT_EQ(length, 0u);
}

TEST_F(RecordingFiles, AProductFileThatCannotBeWrittenIsTriedThreeTimes) {
    const std::wstring measure = folder_ / L"01032026090507.measure";
    fw::UniqueFile held(::CreateFileW((folder_ / L"01032026090507.quodex").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(held);
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_FALSE(WriteAlcoholDataFiles(measure, 100));
    EXPECT_GE(Elapsed(start), 190u) << "a pause after each of the first two tries";
    held.reset();
    EXPECT_TRUE(WriteAlcoholDataFiles(measure, 100));
}

class ProfileResult : public ::testing::Test {
protected:
    std::wstring Profile() const { return employee_ / L"patient.profile"; }
    bool Write(const ProfileEntries& entries, bool scrambled = true) {
        return WritePatientProfile(employee_.path(), entries, scrambled);
    }
    std::wstring Value(const std::wstring& key) const { return ProfileValue(Profile(), key); }

    TestFolder employee_{L"profile-result"};
    ResultDates dates_{L"01032026090507", L"01032026090507", L""};
    ProfileSavePauses quick_{20, 10};
};

TEST_F(ProfileResult, TheCounterAndTheDates) {
    const struct {
        const wchar_t* counter;  // nullptr: no key
        float alcohol;
        const wchar_t* counterAfter;
        const wchar_t* quodexAfter;
    } cases[] = {
        {L"2", kAlcoholBad, L"3", L"01032026090507"},
        {nullptr, kAlcoholBad, L"1", L"01032026090507"},
        {L"viele", kAlcoholBad, L"1", L"01032026090507"},
        {L"2147483647", kAlcoholBad, L"2147483647", L"01032026090507"},
        {L"2", kAlcoholGood, L"2", L"20022026080000"},
        {nullptr, kAlcoholUndefined, L"<missing>", L"20022026080000"},
    };
    for (const auto& c : cases) {
        ProfileEntries entries = {{L"Name", L"Иванов"}, {L"QuodexDate", L"20022026080000"}};
        if (c.counter) entries.push_back({L"QuodexUserRestrictQuantity", c.counter});
        ASSERT_TRUE(Write(entries));
        ASSERT_TRUE(SaveResultToProfile(Profile(), c.alcohol, dates_, quick_));
        EXPECT_EQ(Value(L"QuodexUserRestrictQuantity"), c.counterAfter) << c.alcohol;
        EXPECT_EQ(Value(L"QuodexDate"), c.quodexAfter) << c.alcohol;
        EXPECT_EQ(Value(L"EbrodexDate"), L"01032026090507");
    }
}

TEST_F(ProfileResult, APlainProfileComesBackScrambledWithEveryForeignKeyInItsPlace) {
    const ProfileEntries before = {
        {L"Name", L"Иванов Иван"},           {L"RFID", L"1A2B3C"},       {L"TensadexDate", L"05022026101010"},
        {L"EbrodexDate", L"01012026070000"}, {L"Custom.Key", L"a=b; c"}, {L"Photo", L"face.png"}};
    ASSERT_TRUE(Write(before, false));
    ASSERT_TRUE(SaveResultToProfile(Profile(), kAlcoholBad, dates_, quick_));
    unsigned marker = 0;
    const ProfileEntries after = ReadProfileEntries(Profile(), &marker);
    EXPECT_EQ(marker, CKVTKeyFile::ScrambledMarker);
    ProfileEntries expected = before;
    expected[3].second = L"01032026090507";
    expected.push_back({L"QuodexUserRestrictQuantity", L"1"});
    expected.push_back({L"QuodexDate", L"01032026090507"});
    EXPECT_EQ(after, expected) << "foreign keys kept in their order, new keys appended, TensadexDate untouched";
}

TEST_F(ProfileResult, AProfileHeldWithoutSharingFailsAfterFiveOpens) {
    ASSERT_TRUE(Write({{L"Name", L"Иванов"}}));
    TestProcess holder;
    ASSERT_TRUE(holder.Start(BinFolder() + L"\\database_test_holder.exe", {Profile()}));
    ASSERT_TRUE(WaitForFile(Profile() + L".held", 20000));
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_FALSE(SaveResultToProfile(Profile(), kAlcoholBad, dates_, {100, 1000}));
    const ULONGLONG took = Elapsed(start);
    EXPECT_GE(took, 390u) << "four pauses between five opens";
    EXPECT_LT(took, 1000u) << "no save rounds after a failed open";
    holder.Terminate();
    ASSERT_TRUE(holder.WaitForExit(20000));
    ::DeleteFileW((Profile() + L".held").c_str());
    EXPECT_EQ(Value(L"EbrodexDate"), L"<missing>");
}

TEST_F(ProfileResult, AProfileHeldByAReaderFailsAfterFiveSaveRounds) {
    ASSERT_TRUE(Write({{L"Name", L"Иванов"}}));
    std::wstring after;
    {
        fw::UniqueFile reader(
            ::CreateFileW(Profile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_FALSE(SaveResultToProfile(Profile(), kAlcoholGood, dates_, {20, 40}));
        EXPECT_GE(Elapsed(start), 590u) << "rounds 1 to 5 pause 1 to 5 units before their second save";
    }
    EXPECT_EQ(Value(L"EbrodexDate"), L"<missing>");
    EXPECT_EQ(Value(L"Name"), L"Иванов");
}

class PhotoPurgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryW((database_ / L"Цех").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(Folder().c_str(), nullptr));
    }
    std::wstring Folder() const { return database_ / kEmployee; }
    std::wstring Photo(const SYSTEMTIME& taken, const wchar_t* terminal = L"ebrodex") const {
        const std::wstring name = FormatTestStamp(taken) + L"." + terminal + L".png";
        WriteFileBytes(Folder() + L"\\" + name, "png");
        return name;
    }
    bool Exists(const std::wstring& name) const { return FileExists(Folder() + L"\\" + name); }
    void Purge(const std::wstring& database = {}, const std::wstring& employee = kEmployee) {
        PurgeOldPhotos(database.empty() ? database_.path() : database, employee, stop_, now_);
    }

    static constexpr wchar_t kEmployee[] = L"Цех\\Иванов";
    TestFolder database_{L"purge-db"};
    SYSTEMTIME now_ = Time(2026, 3, 1, 9, 5, 7);
    std::atomic<bool> stop_{false};
};

TEST_F(PhotoPurgeTest, OnlyStampedPhotosOlderThanThirtyDaysGo) {
    const std::wstring old = Photo(Shifted(now_, -31LL * 86400));
    const std::wstring oldOther = Photo(Shifted(now_, -40LL * 86400), L"tensadex");
    const std::wstring young = Photo(Shifted(now_, -(31LL * 86400 - 3600)));
    const std::wstring fresh = Photo(now_);
    const std::wstring future = Photo(Shifted(now_, 86400));
    const wchar_t* kept[] = {L"abcdefghijklmn.ebrodex.png", L"31042025090507.ebrodex.png",
                             L"01012020090507.ebrodex.jpg", L"01012020090507.png", L"0101202009050.ebrodex.png"};
    for (const wchar_t* name : kept) ASSERT_TRUE(WriteFileBytes(Folder() + L"\\" + name, "x"));
    ASSERT_TRUE(::CreateDirectoryW((Folder() + L"\\01012020090508.ebrodex.png").c_str(), nullptr));

    Purge();
    EXPECT_FALSE(Exists(old));
    EXPECT_FALSE(Exists(oldOther)) << "the family's other terminals' photos too";
    EXPECT_TRUE(Exists(young)) << "30 days and 23 hours";
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(Exists(future));
    for (const wchar_t* name : kept) EXPECT_TRUE(Exists(name)) << WideToUtf8(name);
    EXPECT_TRUE(Exists(L"01012020090508.ebrodex.png")) << "a folder is never deleted";
}

TEST_F(PhotoPurgeTest, TheStopFlagAndEmptyFolders) {
    const std::wstring old = Photo(Shifted(now_, -31LL * 86400));
    stop_ = true;
    Purge();
    EXPECT_TRUE(Exists(old)) << "stopped before the first entry";
    stop_ = false;
    Purge(database_.path(), L"");
    PurgeOldPhotos(L"", kEmployee, stop_, now_);
    EXPECT_TRUE(Exists(old));
    Purge();
    EXPECT_FALSE(Exists(old));
}

TEST_F(PhotoPurgeTest, StoppingEndsTheJobAfterTheEntryItIsOn) {
    std::vector<std::wstring> photos;
    for (int i = 0; i < 300; ++i) photos.push_back(Photo(Shifted(now_, -40LL * 86400 - i)));
    const auto remaining = [&] {
        return std::count_if(photos.begin(), photos.end(), [&](const std::wstring& name) { return Exists(name); });
    };
    std::thread job([&] { Purge(); });
    EXPECT_TRUE(WaitUntil([&] { return remaining() < 300; }, 20000, 1));
    stop_ = true;
    job.join();
    const auto left = remaining();
    EXPECT_GT(left, 0) << "the job ended early";
    EXPECT_LT(left, 300);
}

}  // namespace
