#pragma once
// The terminal's results on their way into the employees' "patient.profile": one small
// profile file per result in a folder of the terminal's data folder, written the
// crash-safe way (temporary file, flush, rename) before the profile is saved and removed
// once the profile and the employee's folder hold everything of the test.
#include "database/PatientProfileResult.h"
#include "database/TestRecord.h"

#include <string>
#include <vector>

struct QueuedResult {
    std::wstring databaseFolder;
    std::wstring employeeFolder;  // relative to databaseFolder
    std::wstring stamp;           // the test's "EbrodexDate"
    float alcoholState = kAlcoholUndefined;
    std::wstring file;          // where it is queued; set by Add and List
    std::wstring photo;         // the test's photo kept beside the queue; empty: none
    std::wstring identity;      // unique to the test (stamp, terminal, sequence); empty: an older entry
    bool profileSaved = false;  // the profile holds it; only files are missing

    std::wstring EmployeePath() const;
};

// A new identity for a test of this stamp: the stamp, this computer's name and a sequence
// number no other test of this terminal has.
std::wstring NewResultIdentity(const std::wstring& stamp);

class CResultQueue {
public:
    explicit CResultQueue(std::wstring folder) : folder_(std::move(folder)) {}

    const std::wstring& Folder() const { return folder_; }

    // True once the result's file is on disk; result.file then names it.
    bool Add(QueuedResult& result) const;
    // Every queued result, oldest test first (stamps compared as dates). An entry whose
    // texts cannot be trusted (unreadable, an employee folder that leads out of its
    // database folder, a photo outside the queue's folder, no test stamp) is renamed aside
    // and never acted on; setAside, when given, gets a line for each saying why.
    std::vector<QueuedResult> List(std::vector<std::wstring>* setAside = nullptr) const;
    bool IsEmpty() const;
    // The result's file and its kept photo, if still there.
    bool Remove(const QueuedResult& result) const;
    // The profile holds the result, its files are not in place yet: the entry says so, so
    // that no later apply counts it again, however many results the profile remembers since.
    bool MarkProfileSaved(QueuedResult& result) const;
    // What a terminal that ended midway left in the queue's folder: a photo that no queued
    // result and none of `held` names (kept just before the result would have been queued),
    // or an entry's temporary file that was never renamed. Deleted; their paths are returned.
    // The queue's folder is this terminal's alone, and queuing runs on one thread.
    std::vector<std::wstring> DeleteOrphans(const std::vector<QueuedResult>& held) const;

private:
    bool IsKeptPhoto(const std::wstring& path) const;

    std::wstring folder_;
};

// What applying a queued result did: to the profile, and whether the employee's folder
// now holds the test's data files and photo.
struct QueuedOutcome {
    QueuedApply profile = QueuedApply::NotSaved;
    bool filesInPlace = false;

    // The entry has done its work and may go.
    bool Done() const { return profile != QueuedApply::NotSaved && filesInPlace; }
};

// How hard the queue's own job tries, off the window thread: briefly, it comes back.
ProfileSaveEffort QueuedSaveEffort(const ProfileSavePauses& pauses = {});

// Applies a queued result: a positive result's data files are written where they are
// missing and a kept photo is moved into the employee's folder, then the result goes into
// the profile once (ApplyResultToProfile), unless the entry says the profile holds it.
// Every step can be repeated after a kill.
QueuedOutcome ApplyQueued(const QueuedResult& result, const ProfileSaveEffort& effort, bool* savedInPlace = nullptr);
// The queue job's apply: what the profile did when the files are in place, NotSaved else.
QueuedApply ApplyQueuedResult(const QueuedResult& result, const ProfileSavePauses& pauses = {});
