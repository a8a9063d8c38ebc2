#pragma once
// For administrators: why a card is (or is not) found in a database, told record by
// record with the terminal's own lookup, run on a copy of the database's card index.
#include <cstdint>
#include <string>
#include <vector>

struct CardExplanation {
    enum class Verdict {
        Found,        // the terminal finds the employee (folder)
        NotFound,     // no employee confirms the card; lines say what the records came to
        NoCardIndex,  // the folder or its card index cannot be read (lines say which)
        BadCard,      // the card text is neither hexadecimal nor facility,number, or is 0
    };
    Verdict verdict = Verdict::NotFound;
    std::uint64_t card = 0;
    std::wstring folder;              // the employee's folder when found
    std::vector<std::wstring> lines;  // one finding per line, for the administrator
};

// The card as the reader reports it: hexadecimal ("00000000001A2B3C") or facility,number
// ("018,34567"). The index is copied to a new folder under tempFolder and read there, so
// the database's own file is only ever opened for that copy, as the terminals do.
CardExplanation ExplainCard(const std::wstring& databaseFolder, const std::wstring& cardText,
                            const std::wstring& tempFolder);
