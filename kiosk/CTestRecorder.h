#pragma once
// Recording one test in the employee's folder: the photo at the moment of the reading,
// the data files after a positive result, and the result in the employee's
// "patient.profile". Runs on the kiosk's window thread; the state machine fixes the
// test's record and the dialog hands it here from the lamp handler and the result step.
#include "database/CResultQueue.h"
#include "database/EmployeeInfo.h"
#include "database/PatientProfileResult.h"
#include "database/TestRecord.h"
#include "kiosk/IKioskCamera.h"

#include <memory>
#include <optional>
#include <string>

class CQueuedResultsJob;

// Pauses of the recording, in milliseconds; tests shorten them.
struct RecordingPauses {
    unsigned dataFileRetryMs = 500;
    ProfileSavePauses profile;
    // A running camera that has given no frame for this long into a reading has stopped:
    // the test goes on without its photo.
    unsigned noPictureMs = 2000;
};

class CTestRecorder {
public:
    // Both are the dialog's own: the camera it has fitted and the employee it found.
    CTestRecorder(const std::unique_ptr<IKioskCamera>& camera, const EmployeeInfo& employee)
        : camera_(camera), employee_(employee) {}

    // A new test begins (entering ModeReadAlco): the previous test's dates go.
    void BeginTest() {
        resultDates_ = ResultDates{};
        dataFilesMissing_ = false;
        keptPhoto_.clear();
        firstMissedFrame_.reset();
        current_ = QueuedResult{};
    }

    // The terminal's result queue: each registered result is queued before its data files
    // and its profile are written, and leaves the queue once all of it is in place; kept
    // photos go to its folder. Without one a result is saved with its identity only.
    void SetQueue(CQueuedResultsJob* queue);

    // A lit lamp of the record's test: the photo named by the stamp of its time and, for
    // red, the data files. False when the test could not be registered (no frame yet from
    // a running camera, no PNG encoder): the next reading tries again. A running camera
    // that has given no frame for the noPictureMs pause since the test's first reading
    // found none has stopped: the test is then recorded without a photo. Data files that
    // cannot be written do not stop the registration (DataFilesMissing then tells).
    bool RegisterAlcoData(LampCode lamp, const TestRecord& record);
    // The registered test's data files are not written: its result must be queued.
    bool DataFilesMissing() const { return dataFilesMissing_; }
    // Where a photo goes that the employee's folder cannot take (the result queue's
    // folder); empty: such a photo is lost, unreported.
    void SetPhotoKeepFolder(std::wstring folder) { keepFolder_ = std::move(folder); }
    // The registered test's photo, kept there; empty when it is in its place (or none).
    const std::wstring& KeptPhoto() const { return keptPhoto_; }
    // The photo for a test of this stamp; records the stamp as the test's EbrodexDate.
    bool SaveTestPhoto(const std::wstring& path, const std::wstring& stamp);
    // The result step's save into the employee's profile, with its log line either way.
    // A result that is not in place stays queued for a later save.
    bool SaveTestResult(const TestRecord& record);
    // The registered test's result as it is queued.
    const QueuedResult& Current() const { return current_; }

    const ResultDates& Dates() const { return resultDates_; }
    // Whether the system listed a video capture device at the last photo.
    bool CameraPresent() const { return cameraPresent_; }
    // A listed, running camera whose last test was recorded without a photo because it gave
    // no frame; true until a frame comes again or the camera is no longer listed.
    bool CameraDeliversNoPicture() const { return deliversNoPicture_; }

    void SetPauses(const RecordingPauses& pauses) { pauses_ = pauses; }

private:
    void KeepPhoto(Gdiplus::Bitmap& picture, const std::wstring& stamp, const CLSID& png);
    bool RecordWithoutPicture(const std::wstring& stamp);
    void KeepForLater();

    const std::unique_ptr<IKioskCamera>& camera_;
    const EmployeeInfo& employee_;
    ResultDates resultDates_;
    bool cameraPresent_ = false;
    bool dataFilesMissing_ = false;
    bool deliversNoPicture_ = false;
    std::optional<ULONGLONG> firstMissedFrame_;  // tick of this test's first reading without a frame
    std::wstring keepFolder_;
    std::wstring keptPhoto_;
    QueuedResult current_;
    CQueuedResultsJob* queue_ = nullptr;
    RecordingPauses pauses_;
};
