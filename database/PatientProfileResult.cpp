#include "database/PatientProfileResult.h"

#include "framework/LeadingInteger.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"

#include <climits>

namespace {

constexpr unsigned kTriesPerRound = 2;

}  // namespace

int PositiveCountOf(const CKVTKeyFile& profile) {
    std::wstring text;
    if (!profile.GetValue(kPositiveCountKey, text)) return 0;
    const int value = fw::LeadingInteger(text);
    return value == INT_MAX ? INT_MAX - 1 : value;
}

bool SaveResultToProfile(const std::wstring& profilePath, float alcoholState, const ResultDates& dates,
                         const ProfileSavePauses& pauses, bool* savedInPlace) {
    CKVTKeyFile profile;
    if (!profile.Open(profilePath, kProfileOpenTries, pauses.openWaitMs)) return false;
    const auto marker = CKVTKeyFile::ScrambledMarker;
    const bool positive = alcoholState > 0;
    if (positive) profile.SetValue(kPositiveCountKey, fw::Format(L"%d", PositiveCountOf(profile) + 1), marker);
    profile.SetValue(kLastTestKey, dates.ebrodexDate, marker);
    // Only a positive result has a value of its own for this key; another terminal's
    // value is never replaced by an empty or an earlier employee's one.
    if (positive) profile.SetValue(kLastPositiveKey, dates.quodexDate, marker);
    for (unsigned round = 1; round <= kProfileSaveRounds; ++round) {
        if (profile.SaveRetry(kTriesPerRound, pauses.roundUnitMs * round)) {
            if (savedInPlace) *savedInPlace = profile.SavedInPlace();
            return true;
        }
    }
    return false;
}
