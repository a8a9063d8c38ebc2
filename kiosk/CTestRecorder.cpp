#include "kiosk/CTestRecorder.h"

#include "app/EventLog.h"
#include "database/EmployeeLookup.h"
#include "database/TestDataFiles.h"
#include "database/TestPhoto.h"
#include "database/TestStamp.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"
#include "kiosk/CQueuedResultsJob.h"
#include "storage/StepWatch.h"

namespace {

constexpr wchar_t kPhotoPathFormat[] = L"%s\\%s\\%s.ebrodex.png";
constexpr wchar_t kDataPathFormat[] = L"%s\\%s\\%s.%s";
constexpr wchar_t kNoPictureLine[] = L"the camera delivers no picture, the test is recorded without a photo";

std::wstring StampOf(double testTime) {
    SYSTEMTIME time{};
    if (!fw::SystemTimeFromOleDate(testTime, time)) ::GetLocalTime(&time);
    return FormatTestStamp(time);
}

}  // namespace

bool CTestRecorder::RegisterAlcoData(LampCode lamp, const TestRecord& record) {
    if (lamp != LampRed && lamp != LampGreen) return false;
    Log(L"RegisterAlcoData");
    const std::wstring stamp = StampOf(record.testTime);
    const std::wstring& database = employee_.databaseFolder;
    const std::wstring& employee = employee_.employeeFolder;
    if (!SaveTestPhoto(fw::Format(kPhotoPathFormat, database.c_str(), employee.c_str(), stamp.c_str()), stamp)) {
        Log(L"RegisterAlcoData: failed");
        return false;
    }
    // The write-ahead record of the result: from here on a kill loses nothing of it.
    current_ = QueuedResult{database, employee, stamp, record.alcoholState, {}, keptPhoto_, NewResultIdentity(stamp)};
    if (queue_) queue_->Queue(current_);
    if (lamp == LampGreen) return true;
    // The verdict counts even when its folder cannot take the data files (a share gone
    // since the lookup): they hold nothing but the stamp and the verdict, so the result
    // queue writes them later, while a lost registration would lose the verdict itself.
    dataFilesMissing_ = !WriteAlcoholDataFiles(
        fw::Format(kDataPathFormat, database.c_str(), employee.c_str(), stamp.c_str(), L"measure"),
        pauses_.dataFileRetryMs);
    if (dataFilesMissing_) Log(L"RegisterAlcoData: the data files could not be written, they are queued");
    return true;
}

bool CTestRecorder::SaveTestPhoto(const std::wstring& path, const std::wstring& stamp) {
    IKioskCamera& camera = *camera_;
    cameraPresent_ = camera.IsCameraPresent();
    if (!cameraPresent_) {
        deliversNoPicture_ = false;
        resultDates_.ebrodexDate = stamp;
        return true;
    }
    // A camera that is listed but failed to start would otherwise block every test.
    if (!camera.IsRunning()) {
        Log(L"RegisterAlcoData: the camera is not capturing, the test is recorded without a photo");
        resultDates_.ebrodexDate = stamp;
        return true;
    }
    const std::unique_ptr<Gdiplus::Bitmap> frame = camera.GrabFrame();
    if (!frame) return RecordWithoutPicture(stamp);
    deliversNoPicture_ = false;
    // A frame below 512 on either side is saved at its own size.
    const bool small =
        frame->GetWidth() < static_cast<UINT>(kTestPhotoSide) || frame->GetHeight() < static_cast<UINT>(kTestPhotoSide);
    const std::unique_ptr<Gdiplus::Bitmap> fitted = small ? nullptr : FitTestPhoto(*frame);
    if (!small && !fitted) return false;
    CLSID png{};
    if (GetPngEncoder(png) < 0) return false;
    Gdiplus::Bitmap& picture = fitted ? *fitted : *frame;
    if (SavePng(picture, path, png)) {
        PassStep(L"photo written");
    } else {
        KeepPhoto(picture, stamp, png);
    }
    resultDates_.ebrodexDate = stamp;
    return true;
}

// A moment's gap (the first frame still on its way) fails the reading and the next one
// tries again; a camera that stays without a frame must not hold every test until it
// runs out as no breath.
bool CTestRecorder::RecordWithoutPicture(const std::wstring& stamp) {
    const ULONGLONG now = ::GetTickCount64();
    if (!firstMissedFrame_) firstMissedFrame_ = now;
    if (now - *firstMissedFrame_ < pauses_.noPictureMs) return false;
    Log(kNoPictureLine);
    deliversNoPicture_ = true;
    resultDates_.ebrodexDate = stamp;
    return true;
}

// The employee's folder refused the photo (a share gone since the lookup): the photo is
// kept beside the queued result, which puts it in its place later.
void CTestRecorder::KeepPhoto(Gdiplus::Bitmap& picture, const std::wstring& stamp, const CLSID& png) {
    if (keepFolder_.empty()) return;
    ::CreateDirectoryW(keepFolder_.c_str(), nullptr);
    const std::wstring kept = keepFolder_ + L"\\" + stamp + L".ebrodex.png";
    if (!SavePng(picture, kept, png)) return;  // lost, as a photo that cannot be written is
    PassStep(L"photo kept");
    keptPhoto_ = kept;
    Log(L"RegisterAlcoData: the photo could not be written, it is queued");
}

void CTestRecorder::SetQueue(CQueuedResultsJob* queue) {
    queue_ = queue;
    if (queue_) keepFolder_ = queue_->Folder();
}

bool CTestRecorder::SaveTestResult(const TestRecord& record) {
    // A positive result's stamp is also its QuodexDate.
    if (record.Refuses()) resultDates_.quodexDate = resultDates_.ebrodexDate;
    if (current_.stamp.empty()) {
        // Registered without this recorder's registration (a test of the result step alone).
        current_ = QueuedResult{employee_.databaseFolder,
                                employee_.employeeFolder,
                                resultDates_.ebrodexDate,
                                record.alcoholState,
                                {},
                                keptPhoto_,
                                NewResultIdentity(resultDates_.ebrodexDate)};
        if (queue_) queue_->Queue(current_);
    }
    ProfileSaveEffort effort;
    effort.pauses = pauses_.profile;
    bool inPlace = false;
    QueuedOutcome outcome;
    if (queue_) {
        outcome = queue_->ApplyNow(current_, effort, &inPlace);
    } else {
        outcome.profile =
            ApplyResultToProfile(current_.EmployeePath() + L"\\" + kPatientProfileFile,
                                 {current_.identity, current_.stamp, current_.alcoholState}, effort, &inPlace);
        outcome.filesInPlace = true;
    }
    const bool saved = outcome.profile != QueuedApply::NotSaved;
    if (saved) {
        // Such a save is not proof against a crash in its middle: worth a look at the share.
        if (inPlace)
            Log(L"patient.profile could not be replaced and was written in place: %s\\%s",
                current_.EmployeePath().c_str(), kPatientProfileFile);
        Log(L"Test data successfully saved to patient.profile.");
    } else {
        Log(L"Error writing to patient.profile! All data lost. Abnormal termination of testing.");
    }
    if (!queue_) return saved;
    queue_->Settle(current_, outcome);
    if (!outcome.Done()) KeepForLater();
    return saved;
}

// The result stays queued (its write-ahead record, or held in memory while the data
// folder cannot take it) for the queue's later save.
void CTestRecorder::KeepForLater() {
    if (!current_.file.empty()) {
        Log(L"Test data queued for a later save.");
        return;
    }
    // Kept in memory and written to the queue once the data folder takes it; the line
    // holds what an operator needs should the terminal stop before that.
    Log(L"Test data could not be queued (the data folder cannot be written, is the disk full?): "
        L"%s, EbrodexDate = %s, Alco state = %.0f",
        current_.EmployeePath().c_str(), current_.stamp.c_str(), static_cast<double>(current_.alcoholState));
}
