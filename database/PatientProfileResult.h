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
// The identities of the results this family of terminals has put into the profile, the
// newest last, separated by commas; other programs keep keys they do not know.
constexpr wchar_t kAppliedResultsKey[] = L"EbrodexResults";
constexpr unsigned kAppliedResultsKept = 32;

// The positive-test counter of a loaded profile: a missing or non-numeric value counts
// 0; one at the largest value stays there when increased instead of overflowing.
int PositiveCountOf(const CKVTKeyFile& profile);

constexpr unsigned kProfileOpenTries = 5;
constexpr unsigned kProfileSaveRounds = 5;

// One test's result as it goes into a profile.
struct ProfileResult {
    std::wstring identity;  // unique to the test; empty: none (the result is not remembered)
    std::wstring stamp;     // the test's "EbrodexDate"
    float alcoholState = kAlcoholUndefined;
};

// How hard a save tries: opens and their pause, rounds of saves with growing pauses.
struct ProfileSaveEffort {
    unsigned openTries = kProfileOpenTries;
    unsigned rounds = kProfileSaveRounds;
    unsigned triesPerRound = 2;
    ProfileSavePauses pauses;
};

enum class QueuedApply {
    Saved,           // the profile now holds the result
    AlreadyApplied,  // the profile held it already (a save whose queue entry was left)
    NotSaved,        // the profile could not be opened or saved: try again later
};

// Puts a result into the profile once. Everything is decided on the content the save
// re-reads while it holds the file against other savers: a result whose identity the
// profile remembers changes nothing; otherwise a positive result adds 1 to the counter,
// the test's stamp becomes "EbrodexDate" and, when positive, "QuodexDate" only over an
// older date (compared as dates: another terminal's later test stays the last one), and
// the identity is remembered. A result without identity counts as applied when its stamp
// is already the profile's date. savedInPlace, when given, tells whether the file had to
// be written in place (see CKVTKeyFile::SavedInPlace) for the caller's log.
QueuedApply ApplyResultToProfile(const std::wstring& profilePath, const ProfileResult& result,
                                 const ProfileSaveEffort& effort, bool* savedInPlace = nullptr);

// The result step's save of a test without identity, with the full effort: true when the
// profile holds the result.
bool SaveResultToProfile(const std::wstring& profilePath, float alcoholState, const ResultDates& dates,
                         const ProfileSavePauses& pauses = {}, bool* savedInPlace = nullptr);
