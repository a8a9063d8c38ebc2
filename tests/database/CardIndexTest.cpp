// The card index: its file format, the walk over its records, damaged files and reloads.
#include "database/CardIndex.h"
#include "database/CardIndexFormat.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/TestHelpers.h"
#include "admin/indexer/CardIndexWriter.h"

#include <gtest/gtest.h>

#include "framework/Handles.h"
#include "framework/Win32.h"

#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <set>

namespace {

struct WalkedRecord {
    std::uint8_t kind;
    std::int32_t employeeId;
    std::uint64_t cardNumber;
    std::wstring text1;
    std::wstring text2;
    bool operator<(const WalkedRecord& o) const {
        return std::tie(kind, employeeId, cardNumber, text1, text2) <
               std::tie(o.kind, o.employeeId, o.cardNumber, o.text1, o.text2);
    }
    bool operator==(const WalkedRecord& o) const { return !(*this < o) && !(o < *this); }
};

WalkedRecord FromRecord(const CardIndexRecord& r) { return {r.kind, r.employeeId, r.cardNumber, r.text1, r.text2}; }

// Walks every record; the view must stay inside the data at each step.
std::vector<WalkedRecord> Walk(CardIndex& index) {
    std::vector<WalkedRecord> walked;
    for (bool more = index.FirstRecord(); more; more = index.NextRecord()) {
        const CardRecordView& view = index.Record();
        EXPECT_LE(static_cast<std::uint64_t>(view.Offset()) + view.Length(), index.Size());
        walked.push_back({view.Kind(), view.EmployeeId(), view.CardNumber(), view.Text1(), view.Text2()});
        if (walked.size() > index.Size()) {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
    }
    return walked;
}

std::vector<WalkedRecord> Expected(const std::vector<CardIndexRecord>& records) {
    std::vector<WalkedRecord> expected;
    for (const auto& r : records) expected.push_back(FromRecord(r));
    return expected;
}

class CardIndexTest : public ::testing::Test {
protected:
    TestFolder folder_{L"cardindex"};
    std::wstring File(const wchar_t* name = L"00000001.$id") const { return folder_ / name; }
    // A fresh index loaded from the bytes.
    CardIndex& LoadedFrom(const std::string& bytes) {
        EXPECT_TRUE(testing_support::WriteFileBytes(File(), bytes));
        index_ = std::make_unique<CardIndex>(folder_.path());
        index_->Load(L"00000001.$id");
        return *index_;
    }
    std::unique_ptr<CardIndex> index_;
};

TEST_F(CardIndexTest, LoadsAndWalksTheRecordsOfTheWriter) {
    const auto records = ThreeRecords();
    CardIndex& index = LoadedFrom(BuildCardIndexFile(records));
    ASSERT_TRUE(index.HasData());
    EXPECT_EQ(Walk(index), Expected(records));
    EXPECT_TRUE(index.FileTimeValid());
    EXPECT_GT(index.FileTime(), 40000.0);  // a day count after 1999
}

TEST_F(CardIndexTest, RecordsAreScrambledWithOneMaskAfterTheHeader) {
    const std::string plain = EncodeCardRecord(ThreeRecords()[1]);
    const std::string file = BuildCardIndexFile(plain);
    ASSERT_EQ(file.size(), plain.size() + 1);
    EXPECT_EQ(static_cast<std::uint8_t>(file[0]), 3);
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(static_cast<std::uint8_t>(file[i + 1] ^ plain[i]), card_index::kMask) << i;
    }
    CardIndex& index = LoadedFrom(file);
    ASSERT_EQ(index.Size(), file.size());
    EXPECT_EQ(0, std::memcmp(index.Data() + 1, plain.data(), plain.size()));
}

// Known bytes of a card index with one employee record, written out by hand from the
// format: the header 03, then the record with every byte XORed with the mask 0xA7 that
// every database's index uses. Plain, the record reads
//   1D 00 | 02 | 13 00 | 17 00 | 07 00 00 00 | 3C 2B 1A 00 00 00 00 00 | 41 00 00 00 | 2F 04 3D 04 00 00
//   length 29, employee, text 1 at 19, text 2 at 23, ID 7, card 1A2B3C, "A", "Ян".
// A different mask would read only indexes of its own writing, so it is pinned here.
const std::string kKnownIndex = {
    '\x03',                                                          // header: version 3
    '\xBA', '\xA7', '\xA5', '\xB4', '\xA7', '\xB0', '\xA7',          // length, kind, offsets
    '\xA0', '\xA7', '\xA7', '\xA7',                                  // employee ID
    '\x9B', '\x8C', '\xBD', '\xA7', '\xA7', '\xA7', '\xA7', '\xA7',  // card number
    '\xE6', '\xA7', '\xA7', '\xA7',                                  // "A"
    '\x88', '\xA3', '\x9A', '\xA3', '\xA7', '\xA7',                  // "Ян"
};
const CardIndexRecord kKnownRecord{2, 7, 0x1A2B3C, L"A", L"Ян"};

TEST_F(CardIndexTest, KnownIndexBytesReadAsTheirRecord) {
    CardIndex& index = LoadedFrom(kKnownIndex);
    ASSERT_TRUE(index.HasData());
    EXPECT_EQ(Walk(index), Expected({kKnownRecord}));
}

TEST_F(CardIndexTest, TheWriterProducesTheKnownIndexBytes) {
    EXPECT_EQ(BuildCardIndexFile(std::vector<CardIndexRecord>{kKnownRecord}), kKnownIndex);
}

TEST_F(CardIndexTest, RecordLayoutMatchesItsLengthAndOffsetFields) {
    const CardIndexRecord record{2, 0x01020304, 0x1122334455667788ull, L"ab", L"xyz"};
    const std::string bytes = EncodeCardRecord(record);
    ASSERT_EQ(bytes.size(), 23u + 2 * (2 + 3));
    const auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                << 8);
    };
    EXPECT_EQ(u16(0), bytes.size());
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2]), 2);
    EXPECT_EQ(u16(3), 19u);
    EXPECT_EQ(u16(5), 19u + 2 * 2 + 2);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[7]), 0x04);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[11]), 0x88);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[19]), 'a');
}

// The texts are found through the offset fields, not by position.
TEST_F(CardIndexTest, TextsAreFoundThroughTheirOffsets) {
    std::string record = EncodeCardRecord({2, 5, 9, L"A", L"B"});  // 27 bytes: texts at 19 and 23
    // Swap the two offsets: text 1 now reads "B", text 2 "A".
    std::swap(record[3], record[5]);
    std::swap(record[4], record[6]);
    CardIndex& index = LoadedFrom(BuildCardIndexFile(record));
    ASSERT_TRUE(index.FirstRecord());
    EXPECT_EQ(index.Record().Text1(), L"B");
    EXPECT_EQ(index.Record().Text2(), L"A");
}

struct HeaderCase {
    std::uint8_t header;
    bool loads;
};

class CardIndexHeader : public CardIndexTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(CardIndexHeader, OnlyVersionThreeLoadsWhateverBitSeven) {
    const auto records = ThreeRecords();
    CardIndex& index = LoadedFrom(BuildCardIndexFile(records, GetParam().header));
    EXPECT_EQ(index.HasData(), GetParam().loads);
    if (GetParam().loads) {
        EXPECT_EQ(index.Data()[0], 3) << "bit 7 is cleared";
        EXPECT_EQ(Walk(index), Expected(records));
    } else {
        EXPECT_EQ(index.Size(), 0u);
        EXPECT_FALSE(index.FirstRecord());
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, CardIndexHeader,
                         ::testing::Values(HeaderCase{3, true}, HeaderCase{0x83, true}, HeaderCase{2, false},
                                           HeaderCase{0x82, false}, HeaderCase{4, false}, HeaderCase{0, false},
                                           HeaderCase{0x7F, false}));

TEST_F(CardIndexTest, MissingEmptyAndTinyFilesYieldNoRecords) {
    CardIndex missing(folder_.path());
    missing.Load(L"absent.$id");
    EXPECT_FALSE(missing.HasData());
    EXPECT_FALSE(missing.FirstRecord());

    for (const std::string& bytes : {std::string(), std::string("\x03", 1), std::string("\x03\x10", 2)}) {
        CardIndex& index = LoadedFrom(bytes);
        EXPECT_FALSE(index.FirstRecord()) << bytes.size() << " bytes";
    }
}

TEST_F(CardIndexTest, EmptyFolderLoadsNothing) {
    ASSERT_TRUE(testing_support::WriteFileBytes(File(), BuildCardIndexFile(ThreeRecords())));
    CardIndex index;
    index.Load(File());
    index.ReloadIfChanged(File());
    EXPECT_FALSE(index.HasData());
}

TEST_F(CardIndexTest, LoadOfABadFileEmptiesALoadedIndex) {
    CardIndex& index = LoadedFrom(BuildCardIndexFile(ThreeRecords()));
    ASSERT_TRUE(index.HasData());
    ASSERT_TRUE(index.FirstRecord());
    ASSERT_TRUE(testing_support::WriteFileBytes(File(), BuildCardIndexFile(ThreeRecords(), 2)));
    index.Load(L"00000001.$id");
    EXPECT_FALSE(index.HasData());
    EXPECT_FALSE(index.NextRecord());
}

// Damaged records: the walk keeps the whole records before the damage and stops there.
struct DamageCase {
    const char* what;
    size_t damagedRecord;  // 0-based: the records before it are read
    void (*damage)(std::string& record);
};

void PutU16(std::string& r, size_t at, unsigned v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>(v >> 8);
}

const DamageCase kDamages[] = {
    {"zero length", 1, [](std::string& r) { PutU16(r, 0, 0); }},
    {"length 1", 1, [](std::string& r) { PutU16(r, 0, 1); }},
    {"length below the fixed part", 1, [](std::string& r) { PutU16(r, 0, 22); }},
    {"huge length", 1, [](std::string& r) { PutU16(r, 0, 0xFFFF); }},
    {"text 1 inside the fixed part", 1, [](std::string& r) { PutU16(r, 3, 5); }},
    {"text 1 outside the record", 1, [](std::string& r) { PutU16(r, 3, 0xFFF0); }},
    {"text 2 outside the record", 2, [](std::string& r) { PutU16(r, 5, static_cast<unsigned>(r.size())); }},
    {"text 2 without its NUL", 2, [](std::string& r) { r[r.size() - 2] = 'x'; }},
    {"first record damaged", 0, [](std::string& r) { PutU16(r, 0, 0); }},
};

TEST_F(CardIndexTest, DamagedRecordsEndTheWalkAfterTheWholeOnes) {
    const auto records = ThreeRecords();
    for (const auto& c : kDamages) {
        std::string plain;
        for (size_t i = 0; i < records.size(); ++i) {
            std::string r = EncodeCardRecord(records[i]);
            if (i == c.damagedRecord) c.damage(r);
            plain += r;
        }
        CardIndex& index = LoadedFrom(BuildCardIndexFile(plain));
        const auto walked = Walk(index);
        const auto expected = Expected(records);
        EXPECT_EQ(walked, std::vector<WalkedRecord>(expected.begin(), expected.begin() + c.damagedRecord)) << c.what;
    }
}

TEST_F(CardIndexTest, TruncatedFilesYieldOnlyWholeRecords) {
    const auto records = ThreeRecords();
    const std::string file = BuildCardIndexFile(records);
    std::vector<size_t> ends;  // file length after each whole record
    size_t at = 1;
    for (const auto& r : records) ends.push_back(at += EncodeCardRecord(r).size());
    for (size_t length = 0; length <= file.size(); ++length) {
        CardIndex& index = LoadedFrom(file.substr(0, length));
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= length) ++whole;
        const auto expected = Expected(records);
        EXPECT_EQ(Walk(index), std::vector<WalkedRecord>(expected.begin(), expected.begin() + whole)) << length;
    }
}

TEST_F(CardIndexTest, RandomBytesNeverCrashOrHang) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(1 + random() % 400, '\0');
        for (auto& b : bytes) b = static_cast<char>(random());
        bytes[0] = 3;
        // Half the rounds start with a plausible length, so the walk gets beyond the first record.
        if (round % 2 && bytes.size() > 3) PutU16(bytes, 1, (23 + random() % 60) ^ 0xA7A7);
        CardIndex& index = LoadedFrom(bytes);
        for (const auto& record : Walk(index)) {
            EXPECT_LE(record.text1.size(), bytes.size());
        }
    }
}

// A file of the given length that holds a valid index at its start and nothing on disk
// behind it (the rest is a hole), so even gigabytes cost no time.
bool WriteLongIndex(const std::wstring& path, std::uint64_t length) {
    if (!testing_support::WriteFileBytes(path, BuildCardIndexFile(ThreeRecords()))) return false;
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length);
    return file && ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
}

// A damaged copy on a share can be of any length: beyond what a terminal could hold it is
// unreadable, and a length a vector cannot take must not end the process either.
TEST_F(CardIndexTest, OversizedFilesAreUnreadable) {
    const std::uint64_t kMiB = 1024 * 1024;
    struct {
        std::uint64_t length;
        bool loads;
    } cases[] = {{64 * kMiB, true}, {512 * kMiB + 1, false}, {2048 * kMiB, false}, {4096 * kMiB + 7, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteLongIndex(File(), c.length)) << c.length;
        CardIndex index(folder_.path());
        index.Load(L"00000001.$id");
        EXPECT_EQ(index.HasData(), c.loads) << c.length;
        if (c.loads) {
            EXPECT_EQ(Walk(index), Expected(ThreeRecords()));
        }
    }
    ASSERT_TRUE(::DeleteFileW(File().c_str()));
}

TEST_F(CardIndexTest, ReloadIfChangedLoadsOnlyALaterFile) {
    const auto first = ThreeRecords();
    ASSERT_TRUE(testing_support::WriteFileBytes(File(), BuildCardIndexFile(first)));
    ASSERT_TRUE(SetModifiedIn(File(), -3600));
    CardIndex index(folder_.path());
    index.Load(L"00000001.$id");
    ASSERT_TRUE(index.HasData());
    const double loadedTime = index.FileTime();

    const std::vector<CardIndexRecord> second = {{2, 1, 2, L"Новый", L"Новый"}};
    struct Step {
        long long modifiedIn;
        bool reloads;
    } steps[] = {{-3600, false}, {-7200, false}, {-60, true}};
    for (const auto& step : steps) {
        ASSERT_TRUE(testing_support::WriteFileBytes(File(), BuildCardIndexFile(second)));
        ASSERT_TRUE(SetModifiedIn(File(), step.modifiedIn));
        index.ReloadIfChanged(L"00000001.$id");
        EXPECT_EQ(Walk(index), step.reloads ? Expected(second) : Expected(first)) << step.modifiedIn;
    }
    EXPECT_GT(index.FileTime(), loadedTime);

    index.ReloadIfChanged(L"absent.$id");
    EXPECT_EQ(Walk(index), Expected(second));
}

TEST_F(CardIndexTest, TheFileIsReadWithoutSharing) {
    ASSERT_TRUE(testing_support::WriteFileBytes(File(), BuildCardIndexFile(ThreeRecords())));
    fw::UniqueFile reader(::CreateFileW(File().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader.valid());
    CardIndex index(folder_.path());
    index.Load(L"00000001.$id");
    EXPECT_FALSE(index.HasData()) << "a file held open by someone else is not read";
}

}  // namespace
