// Reading and writing the profile file format: lines, entries, comments, forms.
#include "storage/CKVTKeyFile.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr uint16_t kPlain = CKVTKeyFile::PlainMarker;
constexpr uint16_t kScrambled = CKVTKeyFile::ScrambledMarker;

struct Lookup {
    std::wstring key;
    std::optional<std::wstring> value;  // nullopt: the key is not found
};

struct ParseCase {
    const char* name;
    std::wstring text;
    std::vector<Lookup> lookups;
};

class KeyFileParse : public testing::TestWithParam<ParseCase> {};

TEST_P(KeyFileParse, FindsTheEntriesOfTheText) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    for (const uint16_t marker : {kPlain, kScrambled}) {
        std::wstring stored = GetParam().text;
        if (marker == kScrambled) CKVTKeyFile().Scramble(stored.data(), stored.size());
        ASSERT_TRUE(WriteBytes(path, ProfileBytes(marker, stored)));
        CKVTKeyFile file;
        ASSERT_TRUE(file.Open(path, 1, 0));
        for (const auto& lookup : GetParam().lookups) {
            std::wstring value = L"untouched";
            EXPECT_EQ(file.GetValue(lookup.key, value), lookup.value.has_value()) << lookup.key;
            EXPECT_EQ(value, lookup.value.value_or(L"")) << lookup.key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeyFileParse,
    testing::Values(
        ParseCase{"LastLineWithoutBreak", L"a=1\r\nb=2", {{L"a", L"1"}, {L"b", L"2"}}},
        ParseCase{"SecondEqualsBelongsToValue", L"k=v=w\r\n", {{L"k", L"v=w"}}},
        ParseCase{"EmptyKeyIgnored", L"=x\r\nk=1\r\n", {{L"k", L"1"}, {L"=x", std::nullopt}}},
        ParseCase{"NothingTrimmed",
                  L"key =v\r\n sp = v \r\n",
                  {{L"key ", L"v"}, {L"key", std::nullopt}, {L" sp ", L" v "}, {L"sp", std::nullopt}}},
        ParseCase{"Comments",
                  L"//c=1\r\n;d=2\r\ne=//x\r\nf=;y\r\n",
                  {{L"//c", std::nullopt}, {L"c", std::nullopt}, {L";d", std::nullopt}, {L"e", L"//x"}, {L"f", L";y"}}},
        ParseCase{"CaseIgnored", L"Name=Ivan\r\nФамилия=Петров\r\n", {{L"NAME", L"Ivan"}, {L"фамилия", L"Петров"}}},
        ParseCase{"FirstOfDuplicates", L"k=1\r\nK=2\r\n", {{L"k", L"1"}}},
        ParseCase{"LfInValueReadsAsCrLf", L"m=a\nb\n\r\nn=1", {{L"m", L"a\r\nb\r\n"}, {L"n", L"1"}}},
        ParseCase{"BareCrDoesNotEndLine", L"a=1\rb=2\r\n", {{L"a", L"1\rb=2"}, {L"b", std::nullopt}}},
        ParseCase{"LineWithoutEquals", L"plain\r\n\r\nx=1", {{L"plain", std::nullopt}, {L"x", L"1"}}},
        ParseCase{"EmptyValue", L"e=\r\n", {{L"e", L""}}}, ParseCase{"EmptyText", L"", {{L"a", std::nullopt}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
    const char* name;
    Bytes bytes;
    bool opens;
};

class KeyFileOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(KeyFileOpen, AcceptsOnlyProfileFiles) {
    ScratchFolder folder;
    const std::wstring path = folder / L"x.profile";
    ASSERT_TRUE(WriteBytes(path, GetParam().bytes));
    CKVTKeyFile file;
    EXPECT_EQ(file.Open(path, 1, 0), GetParam().opens);
    std::wstring value;
    EXPECT_EQ(file.GetValue(L"a", value), GetParam().opens && GetParam().bytes.size() > 2);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, KeyFileOpen,
    testing::Values(OpenCase{"Empty", {}, false}, OpenCase{"OneByte", {0xFF}, false},
                    OpenCase{"MarkerOnlyPlain", {0xFF, 0xFE}, true},
                    OpenCase{"MarkerOnlyScrambled", {0x5E, 0x00}, true},
                    OpenCase{"Utf8", {0xEF, 0xBB, 0xBF, 'a', '=', '1'}, false},
                    OpenCase{"Utf16BigEndian", {0xFE, 0xFF, 0, 'a', 0, '=', 0, '1'}, false},
                    OpenCase{"TrailingOddByteIgnored", {0xFF, 0xFE, 'a', 0, '=', 0, '1', 0, 'X'}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SaveCase {
    const char* name;
    std::wstring before;  // plain file content, empty: no file
    std::vector<std::pair<std::wstring, std::wstring>> changes;
    std::wstring after;  // plain file content after the save
};

class KeyFileSave : public testing::TestWithParam<SaveCase> {};

TEST_P(KeyFileSave, WritesEntriesBack) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    if (!GetParam().before.empty()) {
        ASSERT_TRUE(WriteBytes(path, ProfileBytes(kPlain, GetParam().before)));
    }
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    for (const auto& [key, value] : GetParam().changes) ASSERT_TRUE(file.SetValue(key, value, kPlain));
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ReadBytes(path), ProfileBytes(kPlain, GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, KeyFileSave,
    testing::Values(SaveCase{"NewFile", L"", {{L"b", L"2"}, {L"a", L"1"}}, L"b=2\r\na=1\r\n"},
                    SaveCase{"StoredSpellingKept", L"Name=1", {{L"NAME", L"2"}}, L"Name=2\r\n"},
                    SaveCase{"DuplicatesKeptFirstChanged", L"k=1\r\nk=2\r\n", {{L"K", L"3"}}, L"k=3\r\nk=2\r\n"},
                    SaveCase{"EmptyValueDropsKey", L"a=1\r\nb=2\r\n", {{L"a", L""}}, L"b=2\r\n"},
                    SaveCase{"NewKeysAppended", L"z=1\r\n", {{L"a", L"2"}}, L"z=1\r\na=2\r\n"},
                    SaveCase{"CommentsAndEmptyValuesDropped",
                             L"//c\r\n;d=1\r\nnoequals\r\n=x\r\ne=\r\nk=1",
                             {{L"n", L"2"}},
                             L"k=1\r\nn=2\r\n"},
                    SaveCase{"LineBreakStoredAsLf", L"", {{L"m", L"a\r\nb"}}, L"m=a\nb\r\n"},
                    // A CR in front of a line break must not survive as CR LF inside the line.
                    SaveCase{"CrBeforeLineBreakStaysOneLine", L"", {{L"m", L"a\r\r\nevil=1"}}, L"m=a\nevil=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyFileForms, ScrambledRoundTripsAndHidesTheText) {
    ScratchFolder folder;
    const std::wstring path = folder / L"ebrodex.profile";
    const std::wstring message = L"Добро пожаловать!\r\nПриложите карту";
    {
        CKVTKeyFile file;
        file.Open(path, 1, 0);
        ASSERT_TRUE(file.SetValue(L"EbrodexMessageIdle", message, kScrambled));
        ASSERT_TRUE(file.SetValue(L"UserBlockTime", L"15", kScrambled));
        ASSERT_TRUE(file.Save());
    }
    const Bytes bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0x5E);
    EXPECT_EQ(bytes[1], 0x00);
    std::wstring text = ProfileText(bytes);
    EXPECT_EQ(text.find(L"UserBlockTime"), std::wstring::npos);
    CKVTKeyFile().Scramble(text.data(), text.size());
    EXPECT_EQ(text, L"EbrodexMessageIdle=Добро пожаловать!\nПриложите карту\r\nUserBlockTime=15\r\n");

    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    std::wstring value;
    EXPECT_TRUE(file.GetValue(L"ebrodexmessageidle", value));
    EXPECT_EQ(value, message);
}

TEST(KeyFileForms, AChangeRewritesTheWholeFileInTheChosenForm) {
    ScratchFolder folder;
    const std::wstring path = folder / L"x.profile";
    const std::wstring content = L"a=1\r\nb=2\r\n";
    for (const auto& [from, to] : {std::pair{kPlain, kScrambled}, std::pair{kScrambled, kPlain}}) {
        std::wstring stored = content;
        if (from == kScrambled) CKVTKeyFile().Scramble(stored.data(), stored.size());
        ASSERT_TRUE(WriteBytes(path, ProfileBytes(from, stored)));
        CKVTKeyFile file;
        ASSERT_TRUE(file.Open(path, 1, 0));
        ASSERT_TRUE(file.SetValue(L"b", L"3", to));
        ASSERT_TRUE(file.Save());
        std::wstring expected = L"a=1\r\nb=3\r\n";
        if (to == kScrambled) CKVTKeyFile().Scramble(expected.data(), expected.size());
        EXPECT_EQ(ReadBytes(path), ProfileBytes(to, expected));
    }
}

// Known bytes of the scrambled form, written out by hand from the format: the marker
// 5E 00, then every UTF-16LE code unit XORed with the mask 0x5A3C that every terminal's
// files use ('I' 0x0049 becomes 0x5A75, stored 75 5A; 'Я' 0x042F becomes 0x5E13). A
// different mask would read and write only its own files, so it is pinned here rather
// than checked against the class's own scrambling.
const Bytes kScrambledIdAndName = {
    0x5E, 0x00,                                                  // marker
    0x75, 0x5A, 0x78, 0x5A, 0x01, 0x5A, 0x0B, 0x5A,              // I D = 7
    0x31, 0x5A, 0x36, 0x5A,                                      // CR LF
    0x72, 0x5A, 0x5D, 0x5A, 0x51, 0x5A, 0x59, 0x5A, 0x01, 0x5A,  // N a m e =
    0x13, 0x5E, 0x01, 0x5E,                                      // Я н
    0x31, 0x5A, 0x36, 0x5A,                                      // CR LF
};

TEST(KeyFileForms, ScrambledFormHasTheKnownBytes) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    ASSERT_TRUE(file.SetValue(L"ID", L"7", kScrambled));
    ASSERT_TRUE(file.SetValue(L"Name", L"Ян", kScrambled));
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ReadBytes(path), kScrambledIdAndName);
}

TEST(KeyFileForms, KnownScrambledBytesReadAsTheirText) {
    ScratchFolder folder;
    const std::wstring path = folder / L"patient.profile";
    ASSERT_TRUE(WriteBytes(path, kScrambledIdAndName));
    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    std::wstring id, name;
    EXPECT_TRUE(file.GetValue(L"ID", id));
    EXPECT_TRUE(file.GetValue(L"Name", name));
    EXPECT_EQ(id, L"7");
    EXPECT_EQ(name, L"Ян");
    std::wstring text = L"ID=7\r\n";
    file.Scramble(text.data(), text.size());
    EXPECT_EQ(text, std::wstring({0x5A75, 0x5A78, 0x5A01, 0x5A0B, 0x5A31, 0x5A36}));
}

TEST(KeyFileForms, ScrambleIsItsOwnInverse) {
    std::wstring text = L"key=значение\r\n";
    const std::wstring original = text;
    CKVTKeyFile file;
    EXPECT_EQ(file.Scramble(text.data(), text.size()), text.size());
    EXPECT_NE(text, original);
    file.Scramble(text.data(), text.size());
    EXPECT_EQ(text, original);
    EXPECT_EQ(file.Scramble(nullptr, 0), 0u);
}

}  // namespace
