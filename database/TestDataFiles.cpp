#include "database/TestDataFiles.h"

#include "framework/Win32.h"
#include "storage/FileOperations.h"
#include "storage/MeasureRecord.h"
#include "storage/ProductFile.h"

namespace {

constexpr float kAlcoholFound = 1.0f;

}  // namespace

bool WriteAlcoholDataFiles(const std::wstring& measurePath, unsigned retryPauseMs) {
    MeasureRecord record(measurePath);
    record.alcohol = kAlcoholFound;
    record.SaveMeasure(measurePath);  // its failure is not reported

    const std::wstring productPath = ReplaceExtension(measurePath, L"quodex");
    const unsigned char emptyPayload = 0;
    for (unsigned attempt = 1; attempt <= kDataFileTries; ++attempt) {
        if (WriteProductFile(productPath, &emptyPayload, 0)) return true;
        if (attempt < kDataFileTries) ::Sleep(retryPauseMs);
    }
    return false;
}
