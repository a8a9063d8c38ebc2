#include "database/CResultQueue.h"

#include "database/EmployeeLookup.h"
#include "database/TestDataFiles.h"
#include "database/TestStamp.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"
#include "storage/StepWatch.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr wchar_t kQueuePattern[] = L"\\*.result";
constexpr wchar_t kPhotoPattern[] = L"\\*.png";
constexpr wchar_t kTempPattern[] = L"\\*.~kvt";
constexpr wchar_t kAsideSuffix[] = L".aside";
constexpr wchar_t kDatabaseKey[] = L"DatabaseFolder";
constexpr wchar_t kEmployeeKey[] = L"EmployeeFolder";
constexpr wchar_t kStampKey[] = L"EbrodexDate";
constexpr wchar_t kAlcoholKey[] = L"AlcoholState";
constexpr wchar_t kPhotoKey[] = L"Photo";
constexpr wchar_t kIdentityKey[] = L"Result";
constexpr wchar_t kProfileSavedKey[] = L"ProfileSaved";

// Off the window thread the save is tried briefly: the queue comes back to it.
constexpr unsigned kQueuedOpenTries = 2;
constexpr unsigned kQueuedSaveTries = 2;

bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A name no other result of this or another process gets: stamp, process, tick, counter.
std::wstring NewFileName(const std::wstring& stamp) {
    static std::atomic<unsigned> counter{0};
    return fw::Format(L"%s-%08lX-%016I64X-%u.result", stamp.c_str(), ::GetCurrentProcessId(),
                      static_cast<unsigned long long>(::GetTickCount64()), ++counter);
}

std::wstring ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size)) return L"terminal";
    std::wstring text(name, size);
    // The identity is one item of a comma-separated list.
    std::replace(text.begin(), text.end(), L',', L'_');
    return text;
}

std::wstring AlcoholText(float state) { return state > 0 ? L"1" : state == 0 ? L"0" : L"-1"; }

bool ParseAlcohol(const std::wstring& text, float& state) {
    if (text == L"1") state = kAlcoholBad;
    else if (text == L"0") state = kAlcoholGood;
    else if (text == L"-1") state = kAlcoholUndefined;
    else return false;
    return true;
}

// The entry's texts, or why they cannot be trusted.
std::wstring Read(const std::wstring& path, QueuedResult& result) {
    CKVTKeyFile file;
    if (!file.Open(path, 1, 0)) return L"the file cannot be read";
    std::wstring alcohol;
    file.GetValue(kDatabaseKey, result.databaseFolder);
    file.GetValue(kEmployeeKey, result.employeeFolder);
    file.GetValue(kStampKey, result.stamp);
    file.GetValue(kAlcoholKey, alcohol);
    file.GetValue(kPhotoKey, result.photo);        // results queued without a photo have no such key
    file.GetValue(kIdentityKey, result.identity);  // nor do those of older versions an identity
    std::wstring profileSaved;
    file.GetValue(kProfileSavedKey, profileSaved);
    result.profileSaved = profileSaved == L"true";
    file.Clear();
    result.file = path;
    if (result.databaseFolder.empty()) return L"no database folder";
    if (!IsFolderBelowDatabase(result.employeeFolder)) return L"the employee folder leads out of the database folder";
    SYSTEMTIME time{};
    if (!ParseTestStamp(result.stamp, time)) return L"no test stamp";
    if (!ParseAlcohol(alcohol, result.alcoholState)) return L"no verdict";
    return {};
}

// A data file that a kill left empty (made, not yet written) is no data file.
bool HasContent(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

bool HasDataFiles(const QueuedResult& result) {
    if (!(result.alcoholState > 0)) return true;
    const std::wstring measure = result.EmployeePath() + L"\\" + result.stamp + L".measure";
    return (HasContent(measure) && HasContent(ReplaceExtension(measure, L"quodex"))) || WriteAlcoholDataFiles(measure);
}

// A kept photo moved to where the test would have written it; one that is gone (moved
// by an earlier apply whose queue entry was left) holds nothing up.
bool HasPhotoInPlace(const QueuedResult& result) {
    if (result.photo.empty() || !PathExists(result.photo)) return true;
    const std::wstring target = result.EmployeePath() + L"\\" + result.stamp + L".ebrodex.png";
    if (!::MoveFileExW(result.photo.c_str(), target.c_str(),
                       MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    PassStep(L"kept photo moved");
    return true;
}

}  // namespace

std::wstring QueuedResult::EmployeePath() const { return EmployeeFolderPath(databaseFolder, employeeFolder); }

std::wstring NewResultIdentity(const std::wstring& stamp) {
    static const std::wstring computer = ComputerName();
    static std::atomic<unsigned> sequence{0};
    return fw::Format(L"%s-%s-%lX.%u", stamp.c_str(), computer.c_str(), ::GetCurrentProcessId(), ++sequence);
}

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
    if (!result.identity.empty()) file.SetValue(kIdentityKey, result.identity, marker);
    const bool saved = file.Save();
    file.Clear();
    if (!saved) return false;
    PassStep(L"queue entry written");
    result.file = path;
    return true;
}

bool CResultQueue::MarkProfileSaved(QueuedResult& result) const {
    result.profileSaved = true;
    if (result.file.empty()) return true;
    CKVTKeyFile file;
    if (!file.Open(result.file, 1, 0)) return false;
    file.SetValue(kProfileSavedKey, L"true", CKVTKeyFile::ScrambledMarker);
    if (!file.Save()) return false;
    PassStep(L"queue entry marked");
    return true;
}

bool CResultQueue::IsKeptPhoto(const std::wstring& path) const {
    if (path.size() <= folder_.size() + 1 || !SameText(path.substr(0, folder_.size()), folder_) ||
        path[folder_.size()] != L'\\')
        return false;
    const std::wstring name = path.substr(folder_.size() + 1);
    return name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..";
}

std::vector<QueuedResult> CResultQueue::List(std::vector<std::wstring>* setAside) const {
    std::vector<QueuedResult> results;
    ForEachEntry(folder_ + kQueuePattern, [&](const WIN32_FIND_DATAW& entry) {
        if (IsFolderEntry(entry)) return true;
        QueuedResult result;
        const std::wstring path = folder_ + L"\\" + entry.cFileName;
        std::wstring why = Read(path, result);
        if (why.empty() && !result.photo.empty() && !IsKeptPhoto(result.photo))
            why = L"the photo lies outside the queue's folder";
        if (why.empty()) {
            results.push_back(result);
        } else if (PathExists(path) && ::MoveFileExW(path.c_str(), (path + kAsideSuffix).c_str(), 0) && setAside) {
            setAside->push_back(path + L": " + why);
        }
        return true;
    });
    std::stable_sort(results.begin(), results.end(), [](const QueuedResult& a, const QueuedResult& b) {
        const long long da = StampSeconds(a.stamp), db = StampSeconds(b.stamp);
        return da != db ? da < db : a.file < b.file;
    });
    return results;
}

bool CResultQueue::IsEmpty() const { return !HasEntries(folder_ + kQueuePattern); }

bool CResultQueue::Remove(const QueuedResult& result) const {
    if (result.file.empty() || !::DeleteFileW(result.file.c_str())) return false;
    PassStep(L"queue entry deleted");
    if (!result.photo.empty() && IsKeptPhoto(result.photo) && ::DeleteFileW(result.photo.c_str()))
        PassStep(L"kept photo deleted");
    return true;
}

std::vector<std::wstring> CResultQueue::DeleteOrphans(const std::vector<QueuedResult>& held) const {
    std::vector<std::wstring> deleted;
    ForEachEntry(folder_ + kTempPattern, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring path = folder_ + L"\\" + entry.cFileName;
        if (!IsFolderEntry(entry) && ::DeleteFileW(path.c_str())) deleted.push_back(path);
        return true;
    });
    std::vector<QueuedResult> named = List();
    named.insert(named.end(), held.begin(), held.end());
    ForEachEntry(folder_ + kPhotoPattern, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring path = folder_ + L"\\" + entry.cFileName;
        const bool isNamed = std::any_of(named.begin(), named.end(),
                                         [&](const QueuedResult& result) { return SameText(result.photo, path); });
        if (!IsFolderEntry(entry) && !isNamed && ::DeleteFileW(path.c_str())) {
            PassStep(L"orphan photo deleted");
            deleted.push_back(path);
        }
        return true;
    });
    return deleted;
}

ProfileSaveEffort QueuedSaveEffort(const ProfileSavePauses& pauses) {
    ProfileSaveEffort effort;
    effort.openTries = kQueuedOpenTries;
    effort.rounds = 1;
    effort.triesPerRound = kQueuedSaveTries;
    effort.pauses = pauses;
    return effort;
}

QueuedOutcome ApplyQueued(const QueuedResult& result, const ProfileSaveEffort& effort, bool* savedInPlace) {
    QueuedOutcome outcome;
    // Both are tried whatever the other did: a verdict counts even when its folder cannot
    // take its files yet, and the entry stays for them.
    const bool dataFiles = HasDataFiles(result);
    const bool photo = HasPhotoInPlace(result);
    outcome.filesInPlace = dataFiles && photo;
    if (result.profileSaved) {
        outcome.profile = QueuedApply::AlreadyApplied;
        return outcome;
    }
    const ProfileResult profileResult{result.identity, result.stamp, result.alcoholState};
    outcome.profile =
        ApplyResultToProfile(result.EmployeePath() + L"\\" + kPatientProfileFile, profileResult, effort, savedInPlace);
    return outcome;
}

QueuedApply ApplyQueuedResult(const QueuedResult& result, const ProfileSavePauses& pauses) {
    const QueuedOutcome outcome = ApplyQueued(result, QueuedSaveEffort(pauses));
    return outcome.filesInPlace ? outcome.profile : QueuedApply::NotSaved;
}
