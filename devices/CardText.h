#pragma once
// The card reader's text protocol: the line grammar and the card number forms.
// Plain functions so the grammar can be checked without a reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// "facility,number" (decimal parts, 16-bit number) or a base-16 number.
std::uint64_t ParseCardNumber(std::string_view text);
// Card ID of a line holding "Em-Marine": bracket value above bit 24, facility,number below.
std::uint64_t EmMarineValue(std::string_view line);
// Card ID of a line holding "Mifare": the bracket value.
std::uint64_t MifareValue(std::string_view line);

struct CardTextScan {
    std::uint64_t cardId = 0;  // of the last card line, 0 when none or when that line is malformed
    std::size_t consumed = 0;  // characters to remove from the front when cardId is not 0
    std::size_t heldBack = 0;  // length of an unterminated last line left out of the scan
};

// Scans received text line by line. With holdUnterminated, a last line without
// its line ending may still be arriving and is left for a later scan.
CardTextScan ScanCardText(std::string_view text, bool holdUnterminated);

// Keeps unconsumed text within limit: drops the oldest complete lines without
// a card marker first, then the oldest complete lines of any kind, and cuts an
// endless unterminated line last, so the next scan's card ID stays the same.
void BoundCardText(std::string& text, std::size_t limit);
