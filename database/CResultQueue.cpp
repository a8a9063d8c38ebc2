#include "database/CResultQueue.h"

#include "database/EmployeeLookup.h"
#include "database/TestDataFiles.h"
#include "database/TestStamp.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr wchar_t kQueuePattern[] = L"\\*.result";
constexpr wchar_t kDatabaseKey[] = L"DatabaseFolder";
constexpr wchar_t kEmployeeKey[] = L"EmployeeFolder";
constexpr wchar_t kStampKey[] = L"EbrodexDate";
constexpr wchar_t kAlcoholKey[] = L"AlcoholState";
constexpr wchar_t kPhotoKey[] = L"Photo";

// Off the window thread the save is tried briefly: the queue comes back to it.
constexpr unsigned kQueuedOpenTries = 2;
constexpr unsigned kQueuedSaveTries = 2;

// Whole seconds, compared as integers (no floating-point excess precision); -1 when
// the text is no test stamp.
long long StampDate(const std::wstring& stamp) {
    SYSTEMTIME time{};
    return ParseTestStamp(stamp, time) ? std::llround(fw::OleDateFromSystemTime(time) * 86400.0) : -1;
}

// A name no other result of this or another process gets: stamp, process, tick, counter.
std::wstring NewFileName(const std::wstring& stamp) {
    static std::atomic<unsigned> counter{0};
    return fw::Format(L"%s-%08lX-%016I64X-%u.result", stamp.c_str(), ::GetCurrentProcessId(),
                      static_cast<unsigned long long>(::GetTickCount64()), ++counter);
}

bool Read(const std::wstring& path, QueuedResult& result) {
    CKVTKeyFile file;
    if (!file.Open(path, 1, 0)) return false;
    std::wstring alcohol;
    if (!file.GetValue(kDatabaseKey, result.databaseFolder) || !file.GetValue(kEmployeeKey, result.employeeFolder) ||
        !file.GetValue(kStampKey, result.stamp) || !file.GetValue(kAlcoholKey, alcohol))
        return false;
    result.alcoholState = alcohol == L"1" ? kAlcoholBad : alcohol == L"0" ? kAlcoholGood : kAlcoholUndefined;
    file.GetValue(kPhotoKey, result.photo);  // results queued without a photo have no such key
    result.file = path;
    file.Clear();
    return true;
}

std::wstring AlcoholText(float state) { return state > 0 ? L"1" : state == 0 ? L"0" : L"-1"; }

// A positive result's data files, where its registration could not write them.
bool HasDataFiles(const QueuedResult& result) {
    if (!(result.alcoholState > 0)) return true;
    const std::wstring measure =
        EmployeeFolderPath(result.databaseFolder, result.employeeFolder) + L"\\" + result.stamp + L".measure";
    return PathExists(ReplaceExtension(measure, L"quodex")) || WriteAlcoholDataFiles(measure);
}

// A kept photo moved to where the test would have written it; one that is gone (moved
// by an earlier apply whose queue file was left) holds nothing up.
bool HasPhotoInPlace(const QueuedResult& result) {
    if (result.photo.empty() || !PathExists(result.photo)) return true;
    const std::wstring target =
        EmployeeFolderPath(result.databaseFolder, result.employeeFolder) + L"\\" + result.stamp + L".ebrodex.png";
    return ::MoveFileExW(result.photo.c_str(), target.c_str(),
                         MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace

bool CResultQueue::Add(QueuedResult& result) const {
    if (!PathExists(folder_) && !::CreateDirectoryW(folder_.c_str(), nullptr)) return false;
    const std::wstring path = folder_ + L"\\" + NewFileName(result.stamp);
    CKVTKeyFile file;
    const auto marker = CKVTKeyFile::ScrambledMarker;
    // A new file: nothing to read first, so the save writes exactly these keys.
    file.Open(path, 0, 0);
    file.SetValue(kDatabaseKey, result.databaseFolder, marker);
    file.SetValue(kEmployeeKey, result.employeeFolder, marker);
    file.SetValue(kStampKey, result.stamp, marker);
    file.SetValue(kAlcoholKey, AlcoholText(result.alcoholState), marker);
    if (!result.photo.empty()) file.SetValue(kPhotoKey, result.photo, marker);
    const bool saved = file.Save();
    file.Clear();
    if (saved) result.file = path;
    return saved;
}

std::vector<QueuedResult> CResultQueue::List() const {
    std::vector<QueuedResult> results;
    ForEachEntry(folder_ + kQueuePattern, [&](const WIN32_FIND_DATAW& entry) {
        QueuedResult result;
        if (!IsFolderEntry(entry) && Read(folder_ + L"\\" + entry.cFileName, result)) results.push_back(result);
        return true;
    });
    std::stable_sort(results.begin(), results.end(), [](const QueuedResult& a, const QueuedResult& b) {
        const long long da = StampDate(a.stamp), db = StampDate(b.stamp);
        return da != db ? da < db : a.file < b.file;
    });
    return results;
}

bool CResultQueue::IsEmpty() const { return !HasEntries(folder_ + kQueuePattern); }

bool CResultQueue::Remove(const QueuedResult& result) const {
    if (result.file.empty() || !::DeleteFileW(result.file.c_str())) return false;
    if (!result.photo.empty()) ::DeleteFileW(result.photo.c_str());
    return true;
}

QueuedApply ApplyQueuedResult(const QueuedResult& result, const ProfileSavePauses& pauses) {
    if (!HasDataFiles(result) || !HasPhotoInPlace(result)) return QueuedApply::NotSaved;
    const std::wstring path =
        EmployeeFolderPath(result.databaseFolder, result.employeeFolder) + L"\\" + kPatientProfileFile;
    CKVTKeyFile profile;
    if (!profile.Open(path, kQueuedOpenTries, pauses.openWaitMs)) return QueuedApply::NotSaved;
    const long long test = StampDate(result.stamp);
    const bool positive = result.alcoholState > 0;
    std::wstring lastTest, lastPositive;
    profile.GetValue(kLastTestKey, lastTest);
    profile.GetValue(kLastPositiveKey, lastPositive);
    // The same stamp: this result was saved before its queue file could be removed.
    if (StampDate(lastTest) == test || (positive && StampDate(lastPositive) == test)) {
        profile.Clear();
        return QueuedApply::AlreadyApplied;
    }
    const auto marker = CKVTKeyFile::ScrambledMarker;
    if (StampDate(lastTest) < test) profile.SetValue(kLastTestKey, result.stamp, marker);
    if (positive) {
        profile.SetValue(kPositiveCountKey, fw::Format(L"%d", PositiveCountOf(profile) + 1), marker);
        if (StampDate(lastPositive) < test) profile.SetValue(kLastPositiveKey, result.stamp, marker);
    }
    const bool saved = profile.SaveRetry(kQueuedSaveTries, pauses.roundUnitMs);
    profile.Clear();
    return saved ? QueuedApply::Saved : QueuedApply::NotSaved;
}
