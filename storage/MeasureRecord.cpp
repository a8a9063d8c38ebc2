#include "storage/MeasureRecord.h"

#include "framework/Handles.h"
#include "framework/Win32.h"
#include "storage/FileOperations.h"
#include "storage/FileWriting.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr wchar_t kExtension[] = L"measure";

// Layout: values 1-4 (version 1), then the alcohol value and value 6 (version 2), then
// the version byte, the tag, the text length and the text (version 3).
constexpr size_t kVersion1Size = 16;
constexpr size_t kVersion2Size = 24;
constexpr size_t kVersion3HeaderSize = 27;
constexpr size_t kVersionOffset = 24;
constexpr size_t kTagOffset = 25;
constexpr size_t kTextLengthOffset = 26;
constexpr uint8_t kWrittenVersion = 3;
constexpr size_t kMaxTextLength = 255;

bool ReadWholeFile(const std::wstring& path, std::vector<unsigned char>& bytes) {
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF) return false;
    try {
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) ||
            got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

uint8_t VersionOfSize(size_t size) {
    if (size == kVersion1Size) return 1;
    if (size == kVersion2Size) return 2;
    if (size >= kVersion3HeaderSize) return 3;
    return 0;
}

template <typename T>
void Take(const std::vector<unsigned char>& bytes, size_t offset, T& field) {
    static_assert(sizeof(T) == 4);
    std::memcpy(&field, bytes.data() + offset, sizeof(T));
}

template <typename T>
void Put(std::vector<unsigned char>& bytes, const T& field) {
    static_assert(sizeof(T) == 4);
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &field, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

}  // namespace

MeasureRecord::MeasureRecord(const std::wstring& path) { LoadMeasure(path); }

bool MeasureRecord::LoadMeasure(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(ReplaceExtension(path, kExtension), bytes)) return false;
    const uint8_t sizeVersion = VersionOfSize(bytes.size());
    if (sizeVersion == 0) return false;

    Take(bytes, 0, value1);
    Take(bytes, 4, value2);
    Take(bytes, 8, value3);
    Take(bytes, 12, value4);
    version = sizeVersion;
    if (sizeVersion >= 2) {
        Take(bytes, 16, alcohol);
        Take(bytes, 20, value6);
    }
    if (sizeVersion < 3) return true;

    version = bytes[kVersionOffset];
    if (version != 3) return true;
    tag = bytes[kTagOffset];
    // A count that runs past the end of the file takes only the bytes that are there.
    const size_t available = bytes.size() - kVersion3HeaderSize;
    const size_t count = std::min<size_t>(bytes[kTextLengthOffset], available);
    text.assign(reinterpret_cast<const char*>(bytes.data() + kVersion3HeaderSize), count);
    return true;
}

bool MeasureRecord::SaveMeasure(const std::wstring& path) const {
    // The length is one byte: a longer text would leave a count that does not match it.
    const size_t count = std::min(text.size(), kMaxTextLength);
    std::vector<unsigned char> bytes;
    bytes.reserve(kVersion3HeaderSize + count);
    Put(bytes, value1);
    Put(bytes, value2);
    Put(bytes, value3);
    Put(bytes, value4);
    Put(bytes, alcohol);
    Put(bytes, value6);
    bytes.push_back(kWrittenVersion);
    bytes.push_back(tag);
    bytes.push_back(static_cast<unsigned char>(count));
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
    return WriteNewFile(ReplaceExtension(path, kExtension), bytes.data(), bytes.size());
}
