// The queue of results that could not be saved: files on disk, oldest first by date,
// and the rules that apply a queued result to a profile other terminals also write.
#include "database/CResultQueue.h"

#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/TestHelpers.h"
#include "tests/database/LookupFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

static size_t CountFiles(const std::wstring& pattern) {
    return ForEachEntry(pattern, [](const WIN32_FIND_DATAW&) { return true; });
}

namespace {

class ResultQueue : public ::testing::Test {
protected:
    QueuedResult Result(const wchar_t* stamp, float alcohol) const {
        return QueuedResult{database_.path(), L"Иванов", stamp, alcohol, {}, {}, {}};
    }
    std::wstring Profile() const { return database_ / L"Иванов\\patient.profile"; }
    std::wstring Value(const wchar_t* key) const { return ProfileValue(Profile(), key); }
    void WriteProfile(const ProfileEntries& entries) {
        ::CreateDirectoryW((database_ / L"Иванов").c_str(), nullptr);
        ASSERT_TRUE(WritePatientProfile(database_ / L"Иванов", entries));
    }

    TestFolder database_{L"queue-database"};
    TestFolder data_{L"queue-data"};
    CResultQueue queue_{data_ / L"ResultQueue"};
    ProfileSavePauses quick_{10, 10};
};

TEST_F(ResultQueue, KeepsEachResultInAFileAndListsThemOldestFirstAsDates) {
    EXPECT_TRUE(queue_.IsEmpty());
    QueuedResult february = Result(L"01022027080000", kAlcoholBad);
    QueuedResult january = Result(L"31012027080000", kAlcoholGood);  // later as text, earlier as a date
    ASSERT_TRUE(queue_.Add(february));
    ASSERT_TRUE(queue_.Add(january));
    EXPECT_FALSE(queue_.IsEmpty());
    const std::vector<QueuedResult> listed = queue_.List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].stamp, L"31012027080000");
    EXPECT_EQ(listed[0].alcoholState, kAlcoholGood);
    EXPECT_EQ(listed[1].stamp, L"01022027080000");
    EXPECT_EQ(listed[1].alcoholState, kAlcoholBad);
    EXPECT_EQ(listed[1].databaseFolder, database_.path());
    EXPECT_EQ(listed[1].employeeFolder, L"Иванов");
    unsigned marker = 0;
    ReadProfileEntries(listed[0].file, &marker);
    EXPECT_EQ(marker, CKVTKeyFile::ScrambledMarker);

    // A broken file in the queue is passed over; the others stay readable.
    ASSERT_TRUE(testing_support::WriteFileBytes(data_ / L"ResultQueue\\broken.result", "\x5e"));
    EXPECT_EQ(queue_.List().size(), 2u);
    EXPECT_TRUE(queue_.Remove(listed[0]));
    EXPECT_EQ(queue_.List().size(), 1u);
}

struct ApplyCase {
    const char* name;
    const wchar_t* lastTest;      // the profile's EbrodexDate, nullptr: none
    const wchar_t* lastPositive;  // its QuodexDate
    float alcohol;
    QueuedApply applied;
    const wchar_t* lastTestAfter;
    const wchar_t* lastPositiveAfter;
    const wchar_t* counterAfter;
};

class QueuedApplyRules : public ResultQueue, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(QueuedApplyRules, SetOnlyWhatIsOlderAndNeverTwice) {
    const ApplyCase& c = GetParam();
    ProfileEntries entries{{L"Name", L"Иванов Иван"}, {L"QuodexUserRestrictQuantity", L"2"}};
    if (c.lastTest) entries.push_back({L"EbrodexDate", c.lastTest});
    if (c.lastPositive) entries.push_back({L"QuodexDate", c.lastPositive});
    WriteProfile(entries);
    EXPECT_EQ(ApplyQueuedResult(Result(L"10032027091500", c.alcohol), quick_), c.applied);
    EXPECT_EQ(Value(L"EbrodexDate"), c.lastTestAfter);
    EXPECT_EQ(Value(L"QuodexDate"), c.lastPositiveAfter);
    EXPECT_EQ(Value(L"QuodexUserRestrictQuantity"), c.counterAfter);
    EXPECT_EQ(Value(L"Name"), L"Иванов Иван");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueuedApplyRules,
    ::testing::Values(ApplyCase{"GreenOverAnOlderTest", L"09032027080000", nullptr, kAlcoholGood, QueuedApply::Saved,
                                L"10032027091500", L"<missing>", L"2"},
                      ApplyCase{"GreenWithoutAnyTest", nullptr, nullptr, kAlcoholGood, QueuedApply::Saved,
                                L"10032027091500", L"<missing>", L"2"},
                      ApplyCase{"AnotherTerminalsLaterTestWins", L"10032027093000", nullptr, kAlcoholGood,
                                QueuedApply::Saved, L"10032027093000", L"<missing>", L"2"},
                      ApplyCase{"TheSameStampWasAppliedAlready", L"10032027091500", L"10032027091500", kAlcoholBad,
                                QueuedApply::AlreadyApplied, L"10032027091500", L"10032027091500", L"2"},
                      ApplyCase{"RedOverOlderDates", L"01032027080000", L"01012027080000", kAlcoholBad,
                                QueuedApply::Saved, L"10032027091500", L"10032027091500", L"3"},
                      ApplyCase{"RedUnderALaterTestStillCounts", L"11032027080000", L"11032027080000", kAlcoholBad,
                                QueuedApply::Saved, L"11032027080000", L"11032027080000", L"3"},
                      ApplyCase{"DatesComparedAsDatesNotAsTexts", L"09042027080000", nullptr, kAlcoholGood,
                                QueuedApply::Saved, L"09042027080000", L"<missing>", L"2"}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST_F(ResultQueue, AProfileHeldByAnotherProgramIsNotSavedAndTheResultStays) {
    WriteProfile({{L"EbrodexDate", L"01012027080000"}});
    QueuedResult result = Result(L"10032027091500", kAlcoholGood);
    ASSERT_TRUE(queue_.Add(result));
    {
        const HANDLE held = ::CreateFileW(Profile().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ApplyQueuedResult(result, quick_), QueuedApply::NotSaved);
        ::CloseHandle(held);
    }
    EXPECT_EQ(Value(L"EbrodexDate"), L"01012027080000");
    EXPECT_EQ(queue_.List().size(), 1u);
    EXPECT_EQ(ApplyQueuedResult(result, quick_), QueuedApply::Saved);
    EXPECT_EQ(Value(L"EbrodexDate"), L"10032027091500");
}

// A photo the test could not put in the employee's folder travels with its result: kept
// beside the queue, moved in when the result is applied, and held while it cannot be.
TEST_F(ResultQueue, AKeptPhotoIsMovedIntoTheEmployeesFolderWithItsResult) {
    WriteProfile({{L"Name", L"Иванов Иван"}});
    ASSERT_TRUE(::CreateDirectoryW((data_ / L"ResultQueue").c_str(), nullptr));
    const std::wstring kept = data_ / L"ResultQueue\\10032027091500.ebrodex.png";
    ASSERT_TRUE(testing_support::WriteFileBytes(kept, "photo"));
    QueuedResult result = Result(L"10032027091500", kAlcoholGood);
    result.photo = kept;
    ASSERT_TRUE(queue_.Add(result));
    const std::vector<QueuedResult> listed = queue_.List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].photo, kept);

    QueuedResult elsewhere = listed[0];
    elsewhere.employeeFolder = L"Нет такой папки";
    EXPECT_EQ(ApplyQueuedResult(elsewhere, quick_), QueuedApply::NotSaved);
    EXPECT_NE(::GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES) << "still kept";

    EXPECT_EQ(ApplyQueuedResult(listed[0], quick_), QueuedApply::Saved);
    EXPECT_EQ(testing_support::ReadFileBytes(database_ / L"Иванов\\10032027091500.ebrodex.png"), "photo");
    EXPECT_EQ(::GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Value(L"EbrodexDate"), L"10032027091500");
    EXPECT_TRUE(queue_.Remove(listed[0]));
    EXPECT_TRUE(queue_.IsEmpty());
}

// A positive result whose test could not write its data files: the queue writes them
// before the profile, and keeps the result while the folder cannot take them.
TEST_F(ResultQueue, APositiveResultGetsTheDataFilesItsTestCouldNotWrite) {
    WriteProfile({{L"EbrodexDate", L"10032027091500"}, {L"QuodexDate", L"10032027091500"}});
    const std::wstring data = database_ / L"Иванов\\10032027091500";
    EXPECT_EQ(ApplyQueuedResult(Result(L"10032027091500", kAlcoholBad), quick_), QueuedApply::AlreadyApplied);
    EXPECT_NE(::GetFileAttributesW((data + L".measure").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW((data + L".quodex").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Value(L"QuodexUserRestrictQuantity"), L"<missing>") << "counted once, by the save that stamped it";

    QueuedResult gone{database_.path(), L"Нет такой папки", L"10032027091500", kAlcoholBad, {}, {}, {}};
    EXPECT_EQ(ApplyQueuedResult(gone, quick_), QueuedApply::NotSaved);
}

// A result whose profile save succeeded but whose entry was left (a kill before the
// delete, a delete that failed) is recognised by its identity even after a later positive
// test has replaced every date: counted once.
TEST_F(ResultQueue, AResultAppliedBeforeIsRecognisedByItsIdentityAfterALaterTest) {
    WriteProfile({{L"Name", L"Иванов Иван"}, {L"QuodexUserRestrictQuantity", L"2"}});
    QueuedResult first = Result(L"10032027091500", kAlcoholBad);
    first.identity = NewResultIdentity(first.stamp);
    QueuedResult later = Result(L"10032027101500", kAlcoholBad);
    later.identity = NewResultIdentity(later.stamp);
    EXPECT_NE(first.identity, later.identity);
    EXPECT_EQ(ApplyQueuedResult(first, quick_), QueuedApply::Saved);
    EXPECT_EQ(ApplyQueuedResult(later, quick_), QueuedApply::Saved);
    EXPECT_EQ(ApplyQueuedResult(first, quick_), QueuedApply::AlreadyApplied);
    EXPECT_EQ(ApplyQueuedResult(later, quick_), QueuedApply::AlreadyApplied);
    EXPECT_EQ(Value(L"QuodexUserRestrictQuantity"), L"4");
    EXPECT_EQ(Value(L"EbrodexDate"), L"10032027101500");
    EXPECT_EQ(Value(L"QuodexDate"), L"10032027101500");
    EXPECT_EQ(Value(L"Name"), L"Иванов Иван");
}

// The profile remembers the newest identities only, so that it does not grow without end.
TEST_F(ResultQueue, TheProfileRemembersTheNewestIdentities) {
    WriteProfile({{L"Name", L"Иванов Иван"}});
    std::vector<QueuedResult> results;
    for (unsigned n = 0; n < kAppliedResultsKept + 3; ++n) {
        QueuedResult result = Result(L"10032027091500", kAlcoholGood);
        result.identity = NewResultIdentity(result.stamp);
        ASSERT_EQ(ApplyQueuedResult(result, quick_), QueuedApply::Saved);
        results.push_back(result);
    }
    const std::wstring remembered = Value(L"EbrodexResults");
    EXPECT_EQ(std::count(remembered.begin(), remembered.end(), L',') + 1, static_cast<long>(kAppliedResultsKept));
    EXPECT_EQ(remembered.find(results[2].identity), std::wstring::npos);
    EXPECT_EQ(remembered.substr(remembered.size() - results.back().identity.size()), results.back().identity);
}

// Queue files are input from disk: texts that would lead the terminal's writes out of the
// database folder, or a photo from anywhere, set the entry aside; nothing is acted on.
TEST_F(ResultQueue, EntriesThatCannotBeTrustedAreSetAsideWithTheReason) {
    const std::wstring folder = data_ / L"ResultQueue";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring outside = data_ / L"outside.png";
    ASSERT_TRUE(testing_support::WriteFileBytes(outside, "not ours"));
    const struct {
        const char* name;
        const wchar_t* employee;
        const wchar_t* stamp;
        std::wstring photo;
        const wchar_t* why;
    } cases[] = {
        {"up and out", L"..\\..\\Windows", L"10032027091500", L"", L"leads out"},
        {"a drive", L"C:\\Windows", L"10032027091500", L"", L"leads out"},
        {"forward slashes", L"a/../../b", L"10032027091500", L"", L"leads out"},
        {"empty", L"", L"10032027091500", L"", L"leads out"},
        {"a photo elsewhere", L"Иванов", L"10032027091500", outside, L"outside the queue"},
        {"a photo up and out", L"Иванов", L"10032027091500", folder + L"\\..\\outside.png", L"outside the queue"},
        {"no stamp", L"Иванов", L"yesterday", L"", L"no test stamp"},
    };
    for (const auto& c : cases) {
        QueuedResult result{database_.path(), c.employee, c.stamp, kAlcoholBad, {}, c.photo, L"id"};
        ASSERT_TRUE(queue_.Add(result)) << c.name;
    }
    ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"\\broken.result", "\x5e"));
    std::vector<std::wstring> setAside;
    EXPECT_TRUE(queue_.List(&setAside).empty());
    EXPECT_TRUE(queue_.IsEmpty());
    ASSERT_EQ(setAside.size(), std::size(cases) + 1);
    for (const auto& c : cases) {
        EXPECT_TRUE(std::any_of(setAside.begin(), setAside.end(), [&](const std::wstring& line) {
            return line.find(c.why) != std::wstring::npos;
        })) << c.name;
    }
    EXPECT_EQ(testing_support::ReadFileBytes(outside), "not ours");
    EXPECT_FALSE(PathExists(database_ / L"Иванов")) << "nothing written for them";
    EXPECT_EQ(CountFiles(folder + L"\\*.aside"), std::size(cases) + 1) << "kept for a look";
}

// A photo kept for a result that never reached the queue (the terminal ended between the
// two) is deleted; one a queued or held result names stays, and so do the entry's own.
TEST_F(ResultQueue, PhotosNoResultNamesAreDeleted) {
    const std::wstring folder = data_ / L"ResultQueue";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    for (const wchar_t* name : {L"\\queued.ebrodex.png", L"\\held.ebrodex.png", L"\\orphan.ebrodex.png"})
        ASSERT_TRUE(testing_support::WriteFileBytes(folder + name, "photo"));
    ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"\\a.result.1-2.~kvt", "half"));
    QueuedResult queued = Result(L"10032027091500", kAlcoholGood);
    queued.photo = folder + L"\\queued.ebrodex.png";
    ASSERT_TRUE(queue_.Add(queued));
    QueuedResult held = Result(L"10032027091600", kAlcoholGood);
    held.photo = folder + L"\\held.ebrodex.png";
    const std::vector<std::wstring> deleted = queue_.DeleteOrphans({held});
    EXPECT_EQ(deleted, (std::vector<std::wstring>{folder + L"\\a.result.1-2.~kvt", folder + L"\\orphan.ebrodex.png"}));
    EXPECT_TRUE(PathExists(queued.photo));
    EXPECT_TRUE(PathExists(held.photo));
    EXPECT_EQ(queue_.List().size(), 1u);
}

}  // namespace
