#pragma once
// Saving a test's result into the employee's "patient.profile", which the terminals of
// the maker's family share: only the terminal's own keys change, every other key stays.
#include "database/TestRecord.h"

#include <string>

// Pauses of the save, in milliseconds; tests shorten them.
struct ProfileSavePauses {
    unsigned openWaitMs = 1000;   // between the five opens
    unsigned roundUnitMs = 1000;  // round k pauses k units before its second save
};

class CKVTKeyFile;

// The terminal's own keys in "patient.profile".
constexpr wchar_t kLastTestKey[] = L"EbrodexDate";
constexpr wchar_t kLastPositiveKey[] = L"QuodexDate";
constexpr wchar_t kPositiveCountKey[] = L"QuodexUserRestrictQuantity";

// The positive-test counter of a loaded profile: a missing or non-numeric value counts
// 0; one at the largest value stays there when increased instead of overflowing.
int PositiveCountOf(const CKVTKeyFile& profile);

constexpr unsigned kProfileOpenTries = 5;
constexpr unsigned kProfileSaveRounds = 5;

// Opens the profile (5 tries), counts a positive result in "QuodexUserRestrictQuantity",
// sets "EbrodexDate" and, for a positive result, "QuodexDate" (scrambled form), and saves
// in up to five rounds. False when the file could not be opened or no round saved it.
// savedInPlace, when given, tells whether the file had to be written in place (see
// CKVTKeyFile::SavedInPlace) for the caller's log.
bool SaveResultToProfile(const std::wstring& profilePath, float alcoholState, const ResultDates& dates,
                         const ProfileSavePauses& pauses = {}, bool* savedInPlace = nullptr);
