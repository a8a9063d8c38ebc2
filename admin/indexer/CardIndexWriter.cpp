#include "admin/indexer/CardIndexWriter.h"

#include "database/CardIndexFormat.h"
#include "framework/Win32.h"
#include "storage/FileWriting.h"

namespace {

void PutU16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

template <typename T>
void PutLittle(std::string& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::wstring& text) {
    for (const wchar_t c : text) PutU16(out, static_cast<std::uint16_t>(c));
    PutU16(out, 0);
}

}  // namespace

std::string EncodeCardRecord(const CardIndexRecord& record) {
    const size_t length = card_index::kMinRecordLength + 2 * (record.text1.size() + record.text2.size());
    if (length > 0xFFFF) return {};
    std::string out;
    out.reserve(length);
    PutU16(out, static_cast<std::uint32_t>(length));
    out.push_back(static_cast<char>(record.kind));
    PutU16(out, card_index::kFixedPart);
    PutU16(out, static_cast<std::uint32_t>(card_index::kFixedPart + 2 * record.text1.size() + 2));
    PutLittle(out, static_cast<std::uint32_t>(record.employeeId));
    PutLittle(out, record.cardNumber);
    PutText(out, record.text1);
    PutText(out, record.text2);
    return out;
}

std::string BuildCardIndexFile(const std::string& plainRecords, std::uint8_t header) {
    std::string file(1, static_cast<char>(header));
    file.reserve(plainRecords.size() + 1);
    for (const char c : plainRecords) file.push_back(static_cast<char>(c ^ card_index::kMask));
    return file;
}

std::string BuildCardIndexFile(const std::vector<CardIndexRecord>& records, std::uint8_t header) {
    std::string plain;
    for (const auto& record : records) plain += EncodeCardRecord(record);
    return BuildCardIndexFile(plain, header);
}

bool WriteCardIndexFile(const std::wstring& path, const std::string& fileBytes) {
    const std::wstring temp = path + L".~new";
    if (!WriteNewFile(temp, fileBytes.data(), fileBytes.size())) return false;
    if (::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    ::DeleteFileW(temp.c_str());
    return false;
}
