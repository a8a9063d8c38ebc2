#include "database/CardIndex.h"

#include "database/CardIndexFormat.h"
#include "framework/Handles.h"
#include "framework/Win32.h"

#include <cstring>
#include <exception>

namespace {

using namespace card_index;

// 100 ns ticks from 1 January 1601 to 30 December 1899, the OLE automation date's day 0.
constexpr double kTicksPerDay = 864000000000.0;
constexpr double kDaysFrom1601To1899 = 109205.0;

// 100,000 employees take about 15 MB; a 32-bit process could not hold much more beside
// everything else, so a larger file is a damaged one and is not read at all.
constexpr std::uint64_t kMaxIndexBytes = 512ull * 1024 * 1024;

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

template <typename T>
T ReadLittle(const std::uint8_t* p) {
    T value{};
    std::memcpy(&value, p, sizeof(value));  // x86 and x64 are little-endian, as the file is
    return value;
}

std::wstring ReadText(const std::uint8_t* p) {
    std::wstring text;
    for (;; p += 2) {
        const wchar_t c = static_cast<wchar_t>(ReadU16(p));
        if (c == L'\0') return text;
        text.push_back(c);
    }
}

// A NUL character at `at`, on a character boundary of the text that starts at offset.
bool NulAt(const std::uint8_t* record, std::uint32_t length, std::uint32_t offset, std::uint32_t at) {
    return at >= offset && at < length - 1 && (at - offset) % 2 == 0 && record[at] == 0 && record[at + 1] == 0;
}

// A text must start behind the fixed fields and end with a NUL inside its record. Every
// writer ends text 1 just before text 2 and text 2 at the record's end: that one place is
// looked at first, so the walk over a large index does not scan every text.
bool TextInside(const std::uint8_t* record, std::uint32_t length, std::uint32_t offset, std::uint32_t usualEnd) {
    if (offset < kFixedPart || offset >= length) return false;
    if (NulAt(record, length, offset, usualEnd)) return true;
    for (std::uint32_t p = offset; p + 1 < length; p += 2) {
        if (record[p] == 0 && record[p + 1] == 0) return true;
    }
    return false;
}

// The local time of an instant with the daylight rule of its own date, so a file's time
// reads the same before and after a change of the clock.
bool ToLocalOleDate(const FILETIME& utc, double& oleDate) {
    SYSTEMTIME utcTime{};
    SYSTEMTIME localTime{};
    FILETIME local{};
    if (!::FileTimeToSystemTime(&utc, &utcTime) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &localTime) ||
        !::SystemTimeToFileTime(&localTime, &local)) {
        return false;
    }
    const std::uint64_t ticks = (static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    oleDate = static_cast<double>(ticks) / kTicksPerDay - kDaysFrom1601To1899;
    return true;
}

bool ReadWhole(HANDLE file, std::uint8_t* buffer, std::uint32_t size) {
    while (size > 0) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, size, &got, nullptr) || got == 0) return false;
        buffer += got;
        size -= got;
    }
    return true;
}

}  // namespace

std::uint8_t CardRecordView::Kind() const { return record_ ? record_[kKindOffset] : 0; }

std::int32_t CardRecordView::EmployeeId() const {
    return record_ ? ReadLittle<std::int32_t>(record_ + kEmployeeIdOffset) : 0;
}

std::uint64_t CardRecordView::CardNumber() const {
    return record_ ? ReadLittle<std::uint64_t>(record_ + kCardNumberOffset) : 0;
}

std::wstring CardRecordView::Text1() const { return record_ ? ReadText(record_ + text1_) : std::wstring(); }

std::wstring CardRecordView::Text2() const { return record_ ? ReadText(record_ + text2_) : std::wstring(); }

bool FileLocalTime(const std::wstring& path, double& oleDate) {
    WIN32_FILE_ATTRIBUTE_DATA status{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &status)) return false;
    return ToLocalOleDate(status.ftLastWriteTime, oleDate);
}

CardIndex::CardIndex(std::wstring folder) : folder_(std::move(folder)) {}

void CardIndex::Empty() {
    size_ = 0;
    std::vector<std::uint8_t>().swap(data_);
    if (view_) *view_ = CardRecordView();
}

void CardIndex::Load(const std::wstring& fileName) {
    if (folder_.empty()) return;
    Empty();
    const std::wstring path = folder_ + L"\\" + fileName;
    // No sharing while it is read: the check that copies a new version waits for us.
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(file.get(), &length) || length.QuadPart <= 0 ||
        static_cast<std::uint64_t>(length.QuadPart) > kMaxIndexBytes) {
        return;
    }
    const auto size = static_cast<std::uint32_t>(length.QuadPart);
    std::vector<std::uint8_t> data;
    try {
        data.resize(size);
    } catch (const std::exception&) {  // no memory for it now: as if unreadable
        return;
    }
    if (!ReadWhole(file.get(), data.data(), size)) return;
    for (std::uint32_t i = 1; i < size; ++i) data[i] ^= kMask;
    data[0] &= kVersionBits;
    if (data[0] != kVersion) return;

    FILETIME written{};
    double oleDate = 0.0;
    const bool timed = ::GetFileTime(file.get(), nullptr, nullptr, &written) && ToLocalOleDate(written, oleDate);
    fileTime_ = oleDate;
    fileTimeValid_ = timed;
    data_ = std::move(data);
    size_ = size;
}

void CardIndex::ReloadIfChanged(const std::wstring& fileName) {
    if (folder_.empty()) return;
    double current = 0.0;
    if (!FileLocalTime(folder_ + L"\\" + fileName, current)) return;
    if (fileTimeValid_ && current > fileTime_) Load(fileName);
}

void CardIndex::LoadUnlessUnchanged(const std::wstring& fileName) {
    if (folder_.empty()) return;
    WIN32_FILE_ATTRIBUTE_DATA status{};
    double current = 0.0;
    const bool unchanged =
        HasData() && fileTimeValid_ &&
        ::GetFileAttributesExW((folder_ + L"\\" + fileName).c_str(), GetFileExInfoStandard, &status) &&
        status.nFileSizeHigh == 0 && status.nFileSizeLow == size_ && ToLocalOleDate(status.ftLastWriteTime, current) &&
        current == fileTime_;
    if (!unchanged) Load(fileName);
}

void CardIndex::Unload() { Empty(); }

const CardRecordView& CardIndex::Record() {
    if (!view_) view_ = std::make_unique<CardRecordView>();
    return *view_;
}

bool CardIndex::PlaceAt(std::uint32_t offset) {
    if (!HasData() || offset >= size_ || size_ - offset < 2) return false;
    const std::uint8_t* record = data_.data() + offset;
    const std::uint32_t length = ReadU16(record + kLengthOffset);
    // A length below the fixed part would make the walk stand still or read past the
    // record; the rest of such an index is not trusted.
    if (length < kMinRecordLength || length > size_ - offset) return false;
    const std::uint32_t text1 = ReadU16(record + kText1OffsetField);
    const std::uint32_t text2 = ReadU16(record + kText2OffsetField);
    if (!TextInside(record, length, text1, text2 - 2) || !TextInside(record, length, text2, length - 2)) return false;
    Record();
    view_->record_ = record;
    view_->offset_ = offset;
    view_->length_ = length;
    view_->text1_ = text1;
    view_->text2_ = text2;
    return true;
}

bool CardIndex::FirstRecord() {
    if (size_ < 3) return false;
    return PlaceAt(1);
}

bool CardIndex::NextRecord() {
    if (!view_ || !view_->record_) return false;
    const std::uint64_t next = static_cast<std::uint64_t>(view_->offset_) + view_->length_;
    if (next >= size_) return false;
    return PlaceAt(static_cast<std::uint32_t>(next));
}
