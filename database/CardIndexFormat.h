#pragma once
// The card index file as the databases' managing program writes it: a header byte with
// the format version, then the records, every byte after the header XORed with a mask.
#include <cstddef>
#include <cstdint>

namespace card_index {

// Bits 0-6 of the header byte; bit 7 is set by some writers and means nothing to us.
constexpr std::uint8_t kVersion = 3;
constexpr std::uint8_t kVersionBits = 0x7F;
// Fixed for good: the same files are read by the other terminals of a site.
constexpr std::uint8_t kMask = 0xA7;

// Record layout, offsets from the record's start.
constexpr std::size_t kLengthOffset = 0;
constexpr std::size_t kKindOffset = 2;
constexpr std::size_t kText1OffsetField = 3;
constexpr std::size_t kText2OffsetField = 5;
constexpr std::size_t kEmployeeIdOffset = 7;
constexpr std::size_t kCardNumberOffset = 11;
constexpr std::size_t kFixedPart = 19;
// The fixed part plus the two terminating NULs: no record can be shorter.
constexpr std::size_t kMinRecordLength = kFixedPart + 4;

constexpr std::uint8_t kKindGroup = 1;
constexpr std::uint8_t kKindEmployee = 2;

}  // namespace card_index
