#pragma once
// The two data files a test that found alcohol leaves beside its photo: the measurement
// record (".measure", alcohol value 1.0) and the product file (".quodex", empty payload).
#include <string>

constexpr unsigned kDataFileTries = 3;
constexpr unsigned kDataFileRetryMs = 500;

// measurePath names the ".measure" file; the product file takes its extension "quodex".
// The measurement record's write is not judged; the product file is tried up to three
// times with retryPauseMs after each failed try. True when the product file was written.
bool WriteAlcoholDataFiles(const std::wstring& measurePath, unsigned retryPauseMs = kDataFileRetryMs);
