#pragma once
// Writing card index files ("\database.$id") in the format the terminals read: the
// header byte, then the records with every byte after the header XORed with the mask.
#include <cstdint>
#include <string>
#include <vector>

struct CardIndexRecord {
    std::uint8_t kind = 2;  // 1 group folder, 2 employee folder
    std::int32_t employeeId = 0;
    std::uint64_t cardNumber = 0;
    std::wstring text1;  // folder path relative to the database folder
    std::wstring text2;  // employee's name, or the group folder's own name
};

// One record, unscrambled; empty when its texts do not fit a 16-bit record length.
std::string EncodeCardRecord(const CardIndexRecord& record);
// A whole file from unscrambled record bytes: the header, then the records scrambled.
std::string BuildCardIndexFile(const std::string& plainRecords, std::uint8_t header = 3);
std::string BuildCardIndexFile(const std::vector<CardIndexRecord>& records, std::uint8_t header = 3);

// Writes the file beside the target and renames it over, so a reader never sees half of it.
bool WriteCardIndexFile(const std::wstring& path, const std::string& fileBytes);
