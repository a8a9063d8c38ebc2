#include "database/TestDataFiles.h"

#include "framework/Win32.h"
#include "storage/FileOperations.h"
#include "storage/MeasureRecord.h"
#include "storage/ProductFile.h"
#include "storage/StepWatch.h"

namespace {

constexpr float kAlcoholFound = 1.0f;

}  // namespace

bool WriteAlcoholDataFiles(const std::wstring& measurePath, unsigned retryPauseMs) {
    MeasureRecord record(measurePath);
    record.alcohol = kAlcoholFound;
    record.SaveMeasure(measurePath);  // its failure is not reported
    PassStep(L"measurement record written");

    const std::wstring productPath = ReplaceExtension(measurePath, L"quodex");
    const unsigned char emptyPayload = 0;
    for (unsigned attempt = 1; attempt <= kDataFileTries; ++attempt) {
        if (WriteProductFile(productPath, &emptyPayload, 0)) {
            PassStep(L"product file written");
            return true;
        }
        if (attempt < kDataFileTries) ::Sleep(retryPauseMs);
    }
    return false;
}
