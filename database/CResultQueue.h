#pragma once
// Test results that could not be saved into the employee's "patient.profile": kept one
// small profile file per result in a folder of the terminal's data folder, written the
// crash-safe way (temporary file, flush, rename), until a later save succeeds.
#include "database/PatientProfileResult.h"
#include "database/TestRecord.h"

#include <string>
#include <vector>

struct QueuedResult {
    std::wstring databaseFolder;
    std::wstring employeeFolder;  // relative to databaseFolder
    std::wstring stamp;           // the test's "EbrodexDate"
    float alcoholState = kAlcoholUndefined;
    std::wstring file;            // where it is queued; set by Add and List
    std::wstring photo;           // the test's photo kept beside the queue; empty: none
};

class CResultQueue {
public:
    explicit CResultQueue(std::wstring folder) : folder_(std::move(folder)) {}

    const std::wstring& Folder() const { return folder_; }

    // True once the result's file is on disk; result.file then names it.
    bool Add(QueuedResult& result) const;
    // Every readable queued result, oldest test first (stamps compared as dates).
    std::vector<QueuedResult> List() const;
    bool IsEmpty() const;
    // The result's file and its kept photo, if still there.
    bool Remove(const QueuedResult& result) const;

private:
    std::wstring folder_;
};

enum class QueuedApply {
    Saved,           // the profile now holds the result
    AlreadyApplied,  // the profile held it already (a save whose queue file was left)
    NotSaved,        // the profile could not be opened or saved: try again later
};

// Applies a queued result to its employee's profile. The test date is set only over an
// older one (another terminal's later test wins); a positive result adds 1 to the
// counter and sets "QuodexDate" over an older one. Dates are compared as dates. A
// positive result's data files are written first where they are missing, and a kept
// photo is moved into the employee's folder.
QueuedApply ApplyQueuedResult(const QueuedResult& result, const ProfileSavePauses& pauses = {});
