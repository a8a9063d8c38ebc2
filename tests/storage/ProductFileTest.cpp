// Product-coded data files: the product table and the "quodex" layout.
#include "framework/Win32.h"
#include "storage/ProductFile.h"
#include "tests/support/RawFiles.h"
#include "tests/storage/ScratchFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Inflates one whole zlib stream; false when it is not one.
bool Inflate(const Bytes& stream, Bytes& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    unsigned char chunk[4096];
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof(chunk);
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
    }
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

Bytes StreamOf(const Bytes& file) { return Bytes(file.begin() + 7, file.end()); }

TEST(ProductCodeOf, LooksUpTheExtension) {
    struct Case {
        std::wstring path;
        uint8_t code;
    };
    for (const auto& [path, code] : std::vector<Case>{{L"C:\\e\\14112023221320.quodex", 39},
                                                      {L"C:\\e\\14112023221320.QuoDex", 39},
                                                      {L"quodex", 39},
                                                      {L"C:\\e\\a.quodex.png", kProductCodeUnknown},
                                                      {L"C:\\e\\a.measure", kProductCodeUnknown},
                                                      {L"C:\\e\\a.quode", kProductCodeUnknown},
                                                      {L"", kProductCodeUnknown}}) {
        EXPECT_EQ(ProductCodeOf(path), code) << path;
    }
}

TEST(ProductFile, EmptyPayloadLayout) {
    ScratchFolder folder;
    const std::wstring path = folder / L"14112023221320.quodex";
    const char nothing = 0;
    ASSERT_TRUE(WriteProductFile(path, &nothing, 0));
    const Bytes file = ReadBytes(path);
    ASSERT_GT(file.size(), 7u);
    EXPECT_EQ(Bytes(file.begin() + 3, file.begin() + 7), (Bytes{0, 0, 0, 0}));
    Bytes payload;
    EXPECT_TRUE(Inflate(StreamOf(file), payload));
    EXPECT_TRUE(payload.empty());
}

TEST(ProductFile, PayloadRoundTrips) {
    ScratchFolder folder;
    const std::wstring path = folder / L"14112023221320.quodex";
    Bytes data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 / 3);
    ASSERT_TRUE(WriteProductFile(path, data.data(), static_cast<uint32_t>(data.size())));
    const Bytes file = ReadBytes(path);
    ASSERT_GT(file.size(), 7u);
    EXPECT_EQ(Bytes(file.begin() + 3, file.begin() + 7), (Bytes{0x70, 0x11, 0x01, 0x00}));
    Bytes payload;
    EXPECT_TRUE(Inflate(StreamOf(file), payload));
    EXPECT_EQ(payload, data);
}

// Other programs check these bytes: they depend on the name's stamp only, never on the folder.
TEST(ProductFile, CheckBytesFollowTheStamp) {
    ScratchFolder folder;
    ASSERT_TRUE(::CreateDirectoryW((folder / L"other").c_str(), nullptr));
    const char nothing = 0;
    const auto checkOf = [&](const std::wstring& path) {
        EXPECT_TRUE(WriteProductFile(path, &nothing, 0)) << path;
        const Bytes file = ReadBytes(path);
        return file.size() >= 3 ? Bytes(file.begin(), file.begin() + 3) : Bytes{};
    };
    const Bytes first = checkOf(folder / L"14112023221320.quodex");
    EXPECT_EQ(first, checkOf(folder / L"other\\14112023221320.quodex"));
    EXPECT_EQ(first, checkOf(folder / L"14112023221320.QUODEX"));
    EXPECT_NE(first, checkOf(folder / L"14112023221321.quodex"));
    EXPECT_EQ(first, (Bytes{0x53, 0xD6, 0x8F})) << "the rule is shared with other programs and never changes";
}

TEST(ProductFile, RefusesWhatItCannotWrite) {
    ScratchFolder folder;
    const char nothing = 0;
    EXPECT_FALSE(WriteProductFile(folder / L"1.quodex", nullptr, 0));
    EXPECT_FALSE(WriteProductFile(folder / L"1.measure", &nothing, 0));
    EXPECT_FALSE(WriteProductFile(folder / L"missing\\1.quodex", &nothing, 0));
    EXPECT_TRUE(FilesIn(folder.path()).empty());
}

}  // namespace
