#pragma once
// The measurement record file (".measure") left beside a test's photo when alcohol was found.
#include <cstdint>
#include <string>

class MeasureRecord {
public:
    MeasureRecord() = default;
    // A new record, then LoadMeasure(path); a missing or unreadable file leaves it new.
    explicit MeasureRecord(const std::wstring& path);

    // Both use ReplaceExtension(path, "measure").
    bool LoadMeasure(const std::wstring& path);
    bool SaveMeasure(const std::wstring& path) const;

    // The six values are kept as their raw 4 bytes; only the alcohol value has a meaning here.
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
    uint32_t value4 = 0;
    float alcohol = 0.0f;
    uint32_t value6 = 0;
    uint8_t version = 0;
    uint8_t tag = 0;
    std::string text;  // at most 255 8-bit characters
};
