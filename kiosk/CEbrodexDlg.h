#pragma once
// The kiosk: a full-screen dialog that walks each employee through one test. The
// state machine (CKioskStateMachine) moves the screen mode and terminal state on timers
// and device changes; the card search (connections, lookup, block check) and the queue
// of results that could not be saved are still decided in this class, which binds all
// of it to the window, its timers and devices.
#include "camera/CKVTWebCamHolder.h"
#include "devices/CAlcoTester.h"
#include "devices/CCardPoller.h"
#include "devices/CCardReader.h"
#include "devices/CKVTDeviceManager.h"
#include "framework/CDialog.h"
#include "kiosk/CBackgroundJob.h"
#include "kiosk/CJobSet.h"
#include "kiosk/CCardSearch.h"
#include "kiosk/CJobSlot.h"
#include "kiosk/KioskMessages.h"
#include "kiosk/CKioskStateMachine.h"
#include "kiosk/CQueuedResultsJob.h"
#include "kiosk/CSiteReports.h"
#include "kiosk/CTestRecorder.h"
#include "kiosk/IKioskCamera.h"
#include "kiosk/screen/CScreenComposer.h"
#include "kiosk/screen/CSlideshow.h"
#include "kiosk/screen/ScreenDrawing.h"
#include "database/EmployeeInfo.h"
#include "setup/CSetupDialog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEbrodexDlg : public fw::CDialog,
                    private IKioskPorts,
                    private ICardSearchPorts,
                    private IKVTDeviceEvents,
                    private screen::ISlideshowHost {
public:
    CEbrodexDlg();
    ~CEbrodexDlg() override;

    CSetupDialog& SetupDialog() { return setupHolder_; }
    // The webcam is listed and runs but gave the last test no picture: for the status
    // the site reads (cleared by the next frame or when the camera is no longer listed).
    bool CameraDeliversNoPicture() const { return recorder_.CameraDeliversNoPicture(); }

protected:
    BOOL OnInitDialog() override;

private:
    LRESULT OnCreate();
    void OnDestroy();
    LRESULT OnAlcoLamp();
    LRESULT OnBackgroundsReady();

    // IKioskPorts
    void SetTimer(unsigned id, unsigned ms) override { CDialog::SetTimer(id, ms); }
    void KillTimer(unsigned id) override { CDialog::KillTimer(id); }
    void Refresh() override;
    bool IsReaderOpen() const override { return reader_.IsOpen(); }
    bool IsTesterPresent() const override { return testerPresent_.load(); }
    void RefreshConnections() override;
    bool PollDeviceManager() override;
    void PollCard() override;
    void SuperviseCamera() override;
    void OnSlideshowTimer(unsigned id) override;
    double Now() const override;
    bool RegisterAlcoData(LampCode lamp, const TestRecord& record) override;
    bool SaveTestResult(const TestRecord& record) override;

    // ICardSearchPorts (RefreshConnections is shared with the kiosk's ports)
    void LoadSettings() override;
    bool HasAvailableDatabase() const override { return HolderHasAvailableDatabase(); }
    bool FindEmployee(EmployeeInfo& employee) override;
    void OnEmployeeFound(const EmployeeInfo& employee) override;
    std::vector<QueuedResult> PendingResults() const override;
    int BlockMinutes() const override;
    SYSTEMTIME LocalNow() const override;

    // ISlideshowHost (SetTimer is shared with the ports)
    void Redraw() override;
    bool ScreenSize(int& width, int& height) const override;
    std::uint32_t TickCount() const override { return ::GetTickCount(); }
    screen::ScreenModel Model() const;
    void ReadMessages();

    // IKVTDeviceEvents
    void OnDeviceEvent1(unsigned long value) override;
    void OnDeviceEvent6(const std::wstring& serialNumber, const std::wstring& productTag, long flag) override;

    int HolderConnectionCount() const;
    std::wstring HolderBackgroundsFolder() const;
    void HolderLoadSettings();
    void HolderRefreshStates();
    bool HolderHasAvailableDatabase() const;

    void StartSearch();
    void StartPurgeJob();
    void StartBreathTest();
    void StartTesterJob();
    void StartBackgroundJob(bool waitForList);
    // Results left queued are saved again once their database is available (after each
    // connection check, and every half minute while any wait).
    void RetryQueuedResults();
    void OnQueueRetryTimer();
    LRESULT OnQueuedResultSaved();
    // The site's status file and alerts (settings "StatusPath" and "AlertUrl").
    CameraState CameraStateNow() const;
    SiteFacts SiteFactsNow();
    void ReportToSite();
    void ReportVerdict(const TestRecord& record);
    void NoteErrorScreen();

    CSetupDialog setupHolder_;
    CKioskStateMachine machine_{*this};
    HICON icon_;

    CCardReader reader_;
    CCardPoller cardPoller_{reader_};
    CKVTDeviceManager deviceManager_;

    CAlcoTester tester_;
    std::atomic<bool> testerPresent_{false};
    std::atomic<std::int32_t> lastLamp_{0};
    CKVTWebCamHolder webcam_;
    std::unique_ptr<IKioskCamera> camera_;

    // Employee photos as the panel shows them, so an employee seen before costs no decoding.
    screen::CPanelPhotoCache panelPhotos_;
    screen::CScreenComposer screen_;
    screen::CSlideshow slideshow_{*this};
    screen::ScreenMessages messages_;
    EmployeeInfo employee_;
    CTestRecorder recorder_{camera_, employee_};
    CSiteReports site_;
    TerminalState shownState_ = StateStartup;
    CCardSearch cardSearch_{*this};

    // The jobs below, stopped together when the window closes and waited for by the destructor.
    CJobSet jobs_;
    // Declared last: destroyed first, so every job has ended before what it uses goes.
    CQueuedResultsJob queuedResults_;
    CJobSlot testerJob_;
    CJobSlot purgeJob_;
    CBackgroundJob backgroundJob_;
};
