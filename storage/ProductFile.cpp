#include "storage/ProductFile.h"

#include "framework/Win32.h"
#include "storage/FileOperations.h"
#include "storage/FileWriting.h"

#include <zlib.h>

#include <array>
#include <new>
#include <vector>

namespace {

struct Product {
    const wchar_t* extension;
    uint8_t code;
};

constexpr std::array kProducts{Product{L"quodex", kProductCodeQuodex}};

constexpr int kCompressionLevel = 9;

// Check bytes of a product file: the CRC-32 (zlib's) of the low bytes of the name's
// date-time stamp (the file name up to its last "."), continued over the product code
// byte, is seeded with this value; its three low bytes, lowest first, are the check
// bytes. Files are exchanged between the maker's programs: the rule is fixed for good.
constexpr uLong kCheckSeed = 0x4B565451;

std::array<unsigned char, 3> CheckBytes(const std::wstring& fileName, uint8_t code) {
    const size_t dot = fileName.rfind(L'.');
    const std::wstring stamp = fileName.substr(0, dot);
    std::vector<Bytef> bytes;
    for (const wchar_t c : stamp) bytes.push_back(static_cast<Bytef>(c & 0xFF));
    bytes.push_back(code);
    const uLong crc = ::crc32(kCheckSeed, bytes.data(), static_cast<uInt>(bytes.size()));
    return {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
            static_cast<unsigned char>(crc >> 16)};
}

void PutLength(std::vector<unsigned char>& bytes, uint32_t length) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(length >> shift));
}

// Check bytes, payload length, then the payload as one zlib stream.
bool BuildQuodexFile(const std::wstring& path, const void* data, uint32_t length, std::vector<unsigned char>& file) {
    const auto check = CheckBytes(FileNameOf(path), kProductCodeQuodex);
    std::vector<unsigned char> compressed;
    uLongf compressedSize = ::compressBound(length);
    try {
        compressed.resize(compressedSize);
        file.reserve(check.size() + 4 + compressedSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (::compress2(compressed.data(), &compressedSize, static_cast<const Bytef*>(data), length, kCompressionLevel) !=
        Z_OK) {
        return false;
    }
    file.assign(check.begin(), check.end());
    PutLength(file, length);
    file.insert(file.end(), compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(compressedSize));
    return true;
}

}  // namespace

uint8_t ProductCodeOf(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? path : path.substr(dot + 1);
    for (const auto& product : kProducts) {
        if (::CompareStringOrdinal(extension.c_str(), static_cast<int>(extension.size()), product.extension, -1,
                                   TRUE) == CSTR_EQUAL) {
            return product.code;
        }
    }
    return kProductCodeUnknown;
}

bool WriteProductFile(const std::wstring& path, const void* data, uint32_t length) {
    if (!data) return false;
    // Only this layout is known; a file of another product is not written at all.
    if (ProductCodeOf(path) != kProductCodeQuodex) return false;
    std::vector<unsigned char> file;
    if (!BuildQuodexFile(path, data, length, file)) return false;
    return WriteNewFile(path, file.data(), file.size());
}
