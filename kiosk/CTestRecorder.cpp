#include "kiosk/CTestRecorder.h"

#include "app/EventLog.h"
#include "database/EmployeeLookup.h"
#include "database/TestDataFiles.h"
#include "database/TestPhoto.h"
#include "database/TestStamp.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"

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
    if (!SavePng(picture, path, png)) KeepPhoto(picture, stamp, png);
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
    keptPhoto_ = kept;
    Log(L"RegisterAlcoData: the photo could not be written, it is queued");
}

bool CTestRecorder::SaveTestResult(const TestRecord& record) {
    // A positive result's stamp is also its QuodexDate.
    if (record.Refuses()) resultDates_.quodexDate = resultDates_.ebrodexDate;
    const std::wstring profile =
        EmployeeFolderPath(employee_.databaseFolder, employee_.employeeFolder) + L"\\" + kPatientProfileFile;
    bool inPlace = false;
    if (SaveResultToProfile(profile, record.alcoholState, resultDates_, pauses_.profile, &inPlace)) {
        // Such a save is not proof against a crash in its middle: worth a look at the share.
        if (inPlace) Log(L"patient.profile could not be replaced and was written in place: %s", profile.c_str());
        Log(L"Test data successfully saved to patient.profile.");
        return true;
    }
    Log(L"Error writing to patient.profile! All data lost. Abnormal termination of testing.");
    return false;
}
