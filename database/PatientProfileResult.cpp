#include "database/PatientProfileResult.h"

#include "database/TestStamp.h"
#include "framework/LeadingInteger.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"

#include <climits>
#include <vector>

namespace {

int CountOf(const std::wstring& text) {
    if (text.empty()) return 0;
    const int value = fw::LeadingInteger(text);
    return value == INT_MAX ? INT_MAX - 1 : value;
}

std::vector<std::wstring> SplitList(const std::wstring& text) {
    std::vector<std::wstring> items;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L',', start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::wstring JoinList(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const auto& item : items) text += (text.empty() ? L"" : L",") + item;
    return text;
}

bool Contains(const std::vector<std::wstring>& items, const std::wstring& item) {
    for (const auto& candidate : items)
        if (candidate == item) return true;
    return false;
}

// The result's changes to the content as the save found it; false when the content
// already holds the result.
bool Decide(CKVTKeyFile::HeldContent& content, const ProfileResult& result) {
    const long long test = StampSeconds(result.stamp);
    const bool positive = result.alcoholState > 0;
    const long long lastTest = StampSeconds(content.Get(kLastTestKey));
    const long long lastPositive = StampSeconds(content.Get(kLastPositiveKey));
    std::vector<std::wstring> applied = SplitList(content.Get(kAppliedResultsKey));
    if (!result.identity.empty() && Contains(applied, result.identity)) return false;
    if (result.identity.empty() && (lastTest == test || (positive && lastPositive == test))) return false;
    if (positive) content.Set(kPositiveCountKey, fw::Format(L"%d", CountOf(content.Get(kPositiveCountKey)) + 1));
    if (lastTest < test) content.Set(kLastTestKey, result.stamp);
    if (positive && lastPositive < test) content.Set(kLastPositiveKey, result.stamp);
    if (result.identity.empty()) return true;
    applied.push_back(result.identity);
    if (applied.size() > kAppliedResultsKept) applied.erase(applied.begin(), applied.end() - kAppliedResultsKept);
    content.Set(kAppliedResultsKey, JoinList(applied));
    return true;
}

}  // namespace

int PositiveCountOf(const CKVTKeyFile& profile) {
    std::wstring text;
    profile.GetValue(kPositiveCountKey, text);
    return CountOf(text);
}

QueuedApply ApplyResultToProfile(const std::wstring& profilePath, const ProfileResult& result,
                                 const ProfileSaveEffort& effort, bool* savedInPlace) {
    CKVTKeyFile profile;
    if (!profile.Open(profilePath, effort.openTries, effort.pauses.openWaitMs)) return QueuedApply::NotSaved;
    // Set by the decision that the successful save ran; earlier runs were on content that
    // another saver has replaced since.
    bool changed = true;
    profile.SetDecision(CKVTKeyFile::ScrambledMarker,
                        [&](CKVTKeyFile::HeldContent& content) { changed = Decide(content, result); });
    for (unsigned round = 1; round <= effort.rounds; ++round) {
        if (profile.SaveRetry(effort.triesPerRound, effort.pauses.roundUnitMs * round)) {
            if (savedInPlace) *savedInPlace = profile.SavedInPlace();
            return changed ? QueuedApply::Saved : QueuedApply::AlreadyApplied;
        }
    }
    // Nothing of this result may reach the file after the caller has given up on it.
    profile.Clear();
    return QueuedApply::NotSaved;
}

bool SaveResultToProfile(const std::wstring& profilePath, float alcoholState, const ResultDates& dates,
                         const ProfileSavePauses& pauses, bool* savedInPlace) {
    ProfileSaveEffort effort;
    effort.pauses = pauses;
    return ApplyResultToProfile(profilePath, {L"", dates.ebrodexDate, alcoholState}, effort, savedInPlace) !=
           QueuedApply::NotSaved;
}
