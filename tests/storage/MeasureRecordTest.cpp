// The measurement record file: versions by length, the version-3 text, saving.
#include "storage/MeasureRecord.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Values 1-6 as raw bytes: 1..4, then 1.0f, then 6.
Bytes SixValues() {
    Bytes bytes;
    const uint32_t raw[6] = {1, 2, 3, 4, 0x3F800000, 6};
    for (const uint32_t v : raw) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return bytes;
}

Bytes Prefix(size_t size) {
    Bytes bytes = SixValues();
    bytes.resize(size, 0xAB);
    return bytes;
}

Bytes Version3(uint8_t version, uint8_t tag, uint8_t count, const std::string& text) {
    Bytes bytes = SixValues();
    bytes.insert(bytes.end(), {version, tag, count});
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

class MeasureFile : public testing::Test {
protected:
    ScratchFolder folder;
    const std::wstring photo = folder / L"14112023221320.png";
    const std::wstring file = folder / L"14112023221320.measure";
};

TEST_F(MeasureFile, LengthDecidesTheVersion) {
    struct Case {
        size_t size;
        int version;  // 0: refused
    };
    for (const auto& [size, version] :
         std::vector<Case>{{0, 0}, {15, 0}, {16, 1}, {17, 0}, {23, 0}, {24, 2}, {25, 0}, {26, 0}, {27, 3}}) {
        Bytes bytes = Prefix(size);
        if (size >= 27) bytes = Version3(3, 0, 0, "");
        ASSERT_TRUE(WriteBytes(file, bytes));
        MeasureRecord record;
        record.tag = 77;
        EXPECT_EQ(record.LoadMeasure(photo), version != 0) << size;
        EXPECT_EQ(record.version, version) << size;
        EXPECT_EQ(record.value1, version ? 1u : 0u) << size;
        EXPECT_EQ(record.alcohol, version >= 2 ? 1.0f : 0.0f) << size;
        EXPECT_EQ(record.value6, version >= 2 ? 6u : 0u) << size;
        EXPECT_EQ(record.tag, version == 3 ? 0 : 77) << size;
    }
}

TEST_F(MeasureFile, Version3Text) {
    struct Case {
        Bytes bytes;
        uint8_t version;
        uint8_t tag;
        std::string text;
    };
    for (const auto& c :
         std::vector<Case>{{Version3(3, 7, 3, "abc"), 3, 7, "abc"},
                           {Version3(3, 7, 2, "abc"), 3, 7, "ab"},
                           {Version3(3, 7, 10, "abc"), 3, 7, "abc"},  // the count runs past the end of the file
                           {Version3(3, 1, 1, "\xC0"), 3, 1, "\xC0"},
                           {Version3(4, 7, 3, "abc"), 4, 0, ""}}) {  // another version byte ends the reading
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        MeasureRecord record;
        ASSERT_TRUE(record.LoadMeasure(photo));
        EXPECT_EQ(record.version, c.version);
        EXPECT_EQ(record.tag, c.tag);
        EXPECT_EQ(record.text, c.text);
        EXPECT_EQ(record.value4, 4u);
        EXPECT_EQ(record.value6, 6u);
    }
}

TEST_F(MeasureFile, ReloadingReplacesTheText) {
    ASSERT_TRUE(WriteBytes(file, Version3(3, 0, 2, "ab")));
    MeasureRecord record(photo);
    ASSERT_TRUE(record.LoadMeasure(photo));
    EXPECT_EQ(record.text, "ab");
}

TEST_F(MeasureFile, FailedLoadLeavesTheRecord) {
    MeasureRecord record;
    record.value1 = 5;
    record.text = "kept";
    EXPECT_FALSE(record.LoadMeasure(folder / L"missing.png"));
    EXPECT_FALSE(record.LoadMeasure(L"no extension"));
    ASSERT_TRUE(WriteBytes(file, Prefix(25)));
    EXPECT_FALSE(record.LoadMeasure(photo));
    EXPECT_EQ(record.value1, 5u);
    EXPECT_EQ(record.text, "kept");

    const MeasureRecord fresh(folder / L"missing.png");
    EXPECT_EQ(fresh.version, 0);
    EXPECT_EQ(fresh.alcohol, 0.0f);
}

TEST_F(MeasureFile, SavedNewRecordLayout) {
    MeasureRecord record;
    record.alcohol = 1.0f;
    ASSERT_TRUE(record.SaveMeasure(photo));
    Bytes expected(27, 0);
    expected[18] = 0x80;
    expected[19] = 0x3F;
    expected[24] = 3;
    EXPECT_EQ(ReadBytes(file), expected);
}

TEST_F(MeasureFile, SaveAndLoadRoundTrip) {
    MeasureRecord record;
    record.value1 = 0xDEADBEEF;
    record.value2 = 2;
    record.value3 = 3;
    record.value4 = 4;
    record.alcohol = 0.25f;
    record.value6 = 6;
    record.tag = 9;
    record.text = "probe 17";
    ASSERT_TRUE(record.SaveMeasure(photo));
    EXPECT_EQ(ReadBytes(file).size(), 27u + 8u);
    const MeasureRecord loaded(file);
    EXPECT_EQ(loaded.value1, 0xDEADBEEF);
    EXPECT_EQ(loaded.alcohol, 0.25f);
    EXPECT_EQ(loaded.version, 3);
    EXPECT_EQ(loaded.tag, 9);
    EXPECT_EQ(loaded.text, "probe 17");
}

TEST_F(MeasureFile, OverlongTextKeepsTheCountTrue) {
    MeasureRecord record;
    record.text = std::string(300, 'x');
    ASSERT_TRUE(record.SaveMeasure(photo));
    const Bytes bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 27u + 255u);
    EXPECT_EQ(bytes[26], 255);
}

TEST_F(MeasureFile, SaveIntoAMissingFolderFails) {
    MeasureRecord record;
    EXPECT_FALSE(record.SaveMeasure(folder / L"missing\\1.png"));
}

}  // namespace
