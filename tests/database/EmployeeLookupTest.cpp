// The employee lookup on real databases: index walk, profile confirmation, what is read
// from the profile, the photo, and what a search that finds nothing leaves.
#include "database/EmployeeLookup.h"

#include "database/CardIndex.h"
#include "framework/Win32.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/TestHelpers.h"
#include "tests/database/LookupFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Outcome = CandidateReport::Outcome;

constexpr std::uint64_t kCard = 0x1A2B3C;

CardIndexRecord Employee(const std::wstring& folder, std::uint64_t card, std::uint8_t kind = 2) {
    return {kind, 1, card, folder, folder};
}

class EmployeeLookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gdiplus_ = new GdiplusForTests; }
    static void TearDownTestSuite() { delete gdiplus_; }

    TestFolder data_{L"lookupdata"};
    TestFolder first_{L"lookupdb1"};
    TestFolder second_{L"lookupdb2"};
    TestConnections connections_{data_.path()};
    EmployeeInfo info_;

    static GdiplusForTests* gdiplus_;
};

GdiplusForTests* EmployeeLookupTest::gdiplus_ = nullptr;

TEST_F(EmployeeLookupTest, FillsTheEmployeeFromTheConfirmingProfile) {
    ASSERT_TRUE(WritePatientProfile(first_ / L"Цех 1\\Иванов", {{L"Name", L"Иванов Иван"},
                                                                {L"RFID", L"00000000001A2B3C"},
                                                                {L"ID", L"0042"},
                                                                {L"BDate", L"07.11.1985"},
                                                                {L"EbrodexDate", L"01032026090507"}}));
    connections_.Add(first_.path(), {{1, 0, 0, L"Цех 1", L"Цех 1"}, Employee(L"Цех 1\\Иванов", kCard)});
    ASSERT_TRUE(FindEmployee(connections_, kCard, info_));
    EXPECT_EQ(info_.databaseFolder, first_.path());
    EXPECT_EQ(info_.employeeFolder, L"Цех 1\\Иванов");
    EXPECT_EQ(info_.name, L"Иванов Иван");
    EXPECT_EQ(info_.employeeId, L"0042");
    EXPECT_EQ(info_.lastTestDate, L"01032026090507");
    EXPECT_EQ(info_.birthDay, 7);
    EXPECT_EQ(info_.birthMonth, 11);
    EXPECT_EQ(info_.birthYear, 1985);
    EXPECT_EQ(info_.photo, nullptr);
}

TEST_F(EmployeeLookupTest, WhichCandidateWins) {
    // Two databases hold the card; the first also has a record of another kind, a record
    // whose profile names another card and one whose profile is missing before the match.
    ASSERT_TRUE(WritePatientProfile(first_ / L"moved", {{L"Name", L"Moved"}, {L"RFID", L"5"}}));
    ASSERT_TRUE(WritePatientProfile(first_ / L"right", {{L"Name", L"Right"}, {L"RFID", L"1A2B3C"}}));
    ASSERT_TRUE(WritePatientProfile(first_ / L"later", {{L"Name", L"Later"}, {L"RFID", L"1A2B3C"}}));
    ASSERT_TRUE(WritePatientProfile(second_ / L"other", {{L"Name", L"Other"}, {L"RFID", L"1A2B3C"}}));
    ConnectionItem& first = connections_.Add(
        first_.path(), {Employee(L"zero", 0), Employee(L"group", kCard, 1), Employee(L"moved", kCard),
                        Employee(L"gone", kCard), Employee(L"right", kCard), Employee(L"later", kCard)});
    connections_.Add(second_.path(), {Employee(L"other", kCard)});

    ASSERT_TRUE(FindEmployee(connections_, kCard, info_));
    EXPECT_EQ(info_.name, L"Right");
    EXPECT_EQ(info_.databaseFolder, first_.path());

    std::vector<CandidateReport> reports;
    ASSERT_TRUE(FindInCardIndex(first.path, first.index, kCard, info_,
                                [&](const CandidateReport& report) { reports.push_back(report); }));
    const std::vector<std::pair<Outcome, std::wstring>> expected = {{Outcome::OtherKind, L"group"},
                                                                    {Outcome::OtherCard, L"moved"},
                                                                    {Outcome::ProfileUnreadable, L"gone"},
                                                                    {Outcome::Confirmed, L"right"}};
    ASSERT_EQ(reports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[i].outcome, expected[i].first) << i;
        EXPECT_EQ(reports[i].employeeFolder, expected[i].second) << i;
    }
    EXPECT_EQ(reports[1].profileCard, 5u);

    // Without the first database's match the second database's employee is found.
    ASSERT_TRUE(WritePatientProfile(first_ / L"right", {{L"Name", L"Right"}, {L"RFID", L"77"}}));
    ASSERT_TRUE(WritePatientProfile(first_ / L"later", {{L"Name", L"Later"}}));
    ASSERT_TRUE(FindEmployee(connections_, kCard, info_));
    EXPECT_EQ(info_.name, L"Other");
    EXPECT_EQ(info_.databaseFolder, second_.path());
}

TEST_F(EmployeeLookupTest, CardNumbersThatNeverMatch) {
    ASSERT_TRUE(WritePatientProfile(first_ / L"zero", {{L"Name", L"Zero"}}));
    ASSERT_TRUE(WritePatientProfile(first_ / L"group", {{L"Name", L"Group"}, {L"RFID", L"1A2B3C"}}));
    connections_.Add(first_.path(), {Employee(L"zero", 0), Employee(L"group", kCard, 1)});
    EXPECT_FALSE(FindEmployee(connections_, 0, info_)) << "a record without a card is nobody's";
    EXPECT_FALSE(FindEmployee(connections_, kCard, info_)) << "a group record is no candidate";
}

// A folder text must name a folder below the database folder: one that leads out of it
// (or could) is passed over, and the profile it names is never opened, let alone saved.
TEST_F(EmployeeLookupTest, FolderTextsThatLeadOutOfTheDatabaseArePassedOver) {
    const struct {
        const wchar_t* text;
        bool below;
    } cases[] = {
        {L"right", true},    {L"Цех 1\\Иванов", true}, {L"a.b\\..c", true},      {L"", false},
        {L"..", false},      {L"..\\right", false},    {L"a\\..\\right", false}, {L".\\right", false},
        {L"\\right", false}, {L"right\\", false},      {L"a\\\\right", false},   {L"C:\\right", false},
        {L"C:right", false}, {L"right:stream", false}, {L"a/../right", false},   {L"\\\\server\\share", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(IsFolderBelowDatabase(cases[i].text), cases[i].below) << i;

    ASSERT_TRUE(WritePatientProfile(first_ / L"right", {{L"Name", L"Right"}, {L"RFID", L"1A2B3C"}}));
    const std::string before = testing_support::ReadFileBytes(first_ / L"right\\patient.profile");
    ConnectionItem& first = connections_.Add(first_.path(), {Employee(L"sub\\..\\right", kCard)});
    std::vector<CandidateReport> reports;
    EXPECT_FALSE(FindInCardIndex(first.path, first.index, kCard, info_,
                                 [&](const CandidateReport& report) { reports.push_back(report); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome, Outcome::NotBelowDatabase);
    EXPECT_EQ(testing_support::ReadFileBytes(first_ / L"right\\patient.profile"), before);
}

TEST_F(EmployeeLookupTest, FacilityNumberFormInTheProfile) {
    const std::uint64_t card = (18u << 16) | 34567u;
    ASSERT_TRUE(WritePatientProfile(first_ / L"pair", {{L"Name", L"Pair"}, {L"RFID", L"018,34567"}}));
    connections_.Add(first_.path(), {Employee(L"pair", card)});
    ASSERT_TRUE(FindEmployee(connections_, card, info_));
    EXPECT_EQ(info_.name, L"Pair");
    EXPECT_FALSE(FindEmployee(connections_, card | (1ull << 32), info_)) << "the upper half must be 0";
}

TEST_F(EmployeeLookupTest, BirthDates) {
    const struct {
        const wchar_t* text;
        int day, month, year;
    } cases[] = {
        {L"07.11.1985", 7, 11, 1985}, {L"07/11/1985", 7, 11, 1985},        {L"7.11.1985", 0, 0, 0}, {L"", 0, 0, 0},
        {L"xx.11.19yy", 0, 11, 19},   {L"31.12.2000 extra", 31, 12, 2000},
    };
    for (const auto& c : cases) {
        EmployeeInfo info;
        info.birthDay = 99;
        ReadBirthDate(c.text, info);
        EXPECT_EQ(info.birthDay, c.day) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(info.birthMonth, c.month) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(info.birthYear, c.year) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(EmployeeLookupTest, PhotoFromTheFolderOrAFullPath) {
    ASSERT_TRUE(WritePatientProfile(first_ / L"bare", {{L"RFID", L"1"}, {L"Photo", L"face.png"}}));
    ASSERT_TRUE(WriteSolidPng(first_ / L"bare\\face.png", 30, 20, 0xFF102030));
    const std::wstring elsewhere = second_ / L"фото.png";
    ASSERT_TRUE(WriteSolidPng(elsewhere, 7, 9, 0xFF405060));
    ASSERT_TRUE(WritePatientProfile(first_ / L"full", {{L"RFID", L"2"}, {L"Photo", elsewhere}}));
    ASSERT_TRUE(WritePatientProfile(first_ / L"broken", {{L"RFID", L"3"}, {L"Photo", L"missing.png"}}));
    connections_.Add(first_.path(), {Employee(L"bare", 1), Employee(L"full", 2), Employee(L"broken", 3)});

    ASSERT_TRUE(FindEmployee(connections_, 1, info_));
    ASSERT_NE(info_.photo, nullptr);
    EXPECT_EQ(info_.photo->GetWidth(), 30u);
    EXPECT_EQ(info_.photo->GetHeight(), 20u);
    EXPECT_EQ(info_.photo->GetPixelFormat(), PixelFormat32bppARGB);
    Gdiplus::Color pixel;
    info_.photo->GetPixel(29, 19, &pixel);
    EXPECT_EQ(pixel.GetValue(), 0xFF102030u);
    // The decoded file is let go: another program may replace it at once.
    EXPECT_TRUE(::DeleteFileW((first_ / L"bare\\face.png").c_str()));

    ASSERT_TRUE(FindEmployee(connections_, 2, info_));
    ASSERT_NE(info_.photo, nullptr);
    EXPECT_EQ(info_.photo->GetWidth(), 7u);
    info_.photo->GetPixel(0, 0, &pixel);
    EXPECT_EQ(pixel.GetValue(), 0xFF405060u);
    EXPECT_TRUE(::DeleteFileW(elsewhere.c_str()));

    ASSERT_TRUE(FindEmployee(connections_, 3, info_));
    EXPECT_EQ(info_.photo, nullptr) << "an unloadable photo leaves none, not the previous one";
}

TEST_F(EmployeeLookupTest, NothingFoundKeepsThePreviousEmployee) {
    ASSERT_TRUE(WritePatientProfile(first_ / L"a", {{L"Name", L"A"}, {L"RFID", L"1"}, {L"Photo", L"a.png"}}));
    ASSERT_TRUE(WriteSolidPng(first_ / L"a\\a.png", 4, 4, 0xFF000000));
    connections_.Add(first_.path(), {Employee(L"a", 1)});
    ASSERT_TRUE(FindEmployee(connections_, 1, info_));
    const Gdiplus::Bitmap* photo = info_.photo.get();
    ASSERT_NE(photo, nullptr);
    EXPECT_FALSE(FindEmployee(connections_, 2, info_));
    EXPECT_EQ(info_.name, L"A");
    EXPECT_EQ(info_.photo.get(), photo);

    TestConnections none(data_.path());
    EXPECT_FALSE(FindEmployee(none, 1, info_));
    EXPECT_EQ(info_.name, L"A");
}

TEST_F(EmployeeLookupTest, AProfileBusyForAMomentIsStillFound) {
    ASSERT_TRUE(WritePatientProfile(first_ / L"busy", {{L"Name", L"Busy"}, {L"RFID", L"1"}}));
    connections_.Add(first_.path(), {Employee(L"busy", 1)});
    const std::wstring path = first_ / L"busy\\patient.profile";
    // Another terminal writing the file: no sharing at all, for 150 ms.
    HANDLE held = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ::CloseHandle(held);
    });
    const bool found = FindEmployee(connections_, 1, info_);
    release.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(info_.name, L"Busy");

    // Held for good: the candidate is dropped after its tries.
    HANDLE kept = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    EmployeeInfo other;
    EXPECT_FALSE(FindEmployee(connections_, 1, other));
    ::CloseHandle(kept);
}

// An index whose records of the card name folders that are gone, as a damaged or outdated
// index on a share can hold by the hundred: the search passes them without waiting for
// them (each would cost the pauses of its tries) and still finds the employee after them.
TEST_F(EmployeeLookupTest, RecordsOfProfilesThatAreNotThereCostNoWaiting) {
    ASSERT_TRUE(WritePatientProfile(first_ / L"right", {{L"Name", L"Right"}, {L"RFID", L"1A2B3C"}}));
    std::vector<CardIndexRecord> records;
    for (int i = 0; i < 100; ++i) records.push_back(Employee(L"gone " + std::to_wstring(i), kCard));
    records.push_back(Employee(L"no such folder\\deeper", kCard));
    records.push_back(Employee(L"right", kCard));
    connections_.Add(first_.path(), records);
    const ULONGLONG started = ::GetTickCount64();
    ASSERT_TRUE(FindEmployee(connections_, kCard, info_));
    EXPECT_EQ(info_.name, L"Right");
    // Waiting for each would take 101 x 200 ms; passing them takes a few milliseconds each.
    EXPECT_LT(::GetTickCount64() - started, 5000u);
}

}  // namespace
