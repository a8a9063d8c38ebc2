#pragma once
// Deleting an employee's test photos older than 30 days: every photo of the family's
// terminals whose name starts with a test stamp. Runs as a background job.
#include "framework/Win32.h"

#include <atomic>
#include <string>

constexpr long long kPhotoKeepDays = 30;

// The stop flag is read before each folder entry; the job pauses 1 ms after each file.
// `now` is the local time the photos' ages are counted to.
void PurgeOldPhotos(const std::wstring& databaseFolder, const std::wstring& employeeFolder,
                    const std::atomic<bool>& stop);
void PurgeOldPhotos(const std::wstring& databaseFolder, const std::wstring& employeeFolder,
                    const std::atomic<bool>& stop, const SYSTEMTIME& now);
