#include "kiosk/CEbrodexDlg.h"

#include "app/EventLog.h"
#include "app/InstanceWindow.h"
#include "database/EmployeeLookup.h"
#include "database/PhotoPurge.h"
#include "devices/CKVTControlHost.h"
#include "devices/CTesterWorker.h"
#include "framework/Handles.h"
#include "framework/OleDate.h"
#include "framework/WindowIcon.h"
#include "kiosk/CHolderCamera.h"
#include "kiosk/CameraSupervision.h"
#include "kiosk/screen/BackgroundLoader.h"
#include "kiosk/screen/KioskScreen.h"
#include "kiosk/KioskResources.h"
#include "storage/DataFolders.h"

#include <algorithm>

namespace {

constexpr unsigned kShutdownWaitMs = 10;
// Beyond the kiosk's own timers 1 to 18: the retry of queued results.
constexpr unsigned kQueueRetryTimer = 19;
constexpr unsigned kQueueRetryMs = 30000;

std::wstring QueueFolder() { return DataFolder + L"\\ResultQueue"; }
static_assert(CKVTWebCamHolder::ControlId == IDC_WEBCAM_HOLDER);

}  // namespace

CEbrodexDlg::CEbrodexDlg()
    : CDialog(IDD_EBRODEX_DIALOG),
      icon_(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      camera_(std::make_unique<CHolderCamera>(webcam_)),
      queuedResults_(QueueFolder()) {
    recorder_.SetQueue(&queuedResults_);
    OnMessage(WM_CREATE, [this](WPARAM, LPARAM) { return OnCreate(); });
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
        OnDestroy();
        return Default();
    });
    OnMessage(WM_ERASEBKGND, [](WPARAM, LPARAM) -> LRESULT { return TRUE; });
    OnMessage(WM_PAINT, [this](WPARAM, LPARAM) -> LRESULT {
        screen::PaintScreen(GetSafeHwnd(), screen_, icon_);
        return 0;
    });
    OnMessage(WM_SIZE, [this](WPARAM, LPARAM l) -> LRESULT {
        screen::OnScreenSize(GetSafeHwnd(), webcam_.GetSafeHwnd(), screen_, Model(), LOWORD(l), HIWORD(l));
        return 0;
    });
    OnMessage(WM_QUERYDRAGICON, [this](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(icon_); });
    OnMessage(WM_QUERYENDSESSION, [](WPARAM, LPARAM) -> LRESULT { return TRUE; });
    OnMessage(WM_ALCO_LAMP, [this](WPARAM, LPARAM) { return OnAlcoLamp(); });
    OnMessage(WM_BACKGROUNDS_READY, [this](WPARAM, LPARAM) { return OnBackgroundsReady(); });
    OnMessage(WM_QUEUED_RESULT_SAVED, [this](WPARAM, LPARAM) { return OnQueuedResultSaved(); });
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
        if (id == kQueueRetryTimer) {
            OnQueueRetryTimer();
            return 0;
        }
        return machine_.OnTimer(static_cast<unsigned>(id)) ? 0 : Default();
    });
}

CEbrodexDlg::~CEbrodexDlg() {
    // The jobs borrow the dialog's members: they must all have ended first.
    testerJob_.Wait();
    purgeJob_.Wait();
    backgroundJob_.Wait();
    queuedResults_.Wait();
    tester_.Close();
}

LRESULT CEbrodexDlg::OnCreate() {
    const LRESULT result = Default();
    if (result == -1) return result;
    setupHolder_.CreateHidden(GetSafeHwnd());
    ReadMessages();
    webcam_.Create(GetSafeHwnd());
    return result;
}

BOOL CEbrodexDlg::OnInitDialog() {
    SetInstanceWindow(GetSafeHwnd());
    fw::SetWindowIcons(GetSafeHwnd(), icon_);

    // The maker's control when it is installed, our FTDI watcher otherwise.
    deviceManager_.Create(GetSafeHwnd(), *this, [this] { return reader_.IsOpen(); }, &CKVTControlHost::CreateSource);
    deviceManager_.CallMethod(CKVTDeviceManager::MethodInit, 0);
    deviceManager_.CallMethod(CKVTDeviceManager::MethodSelectProduct, 84);

    ::ShowWindow(GetSafeHwnd(), SW_SHOWMAXIMIZED);
    StartBackgroundJob(true);

    machine_.Start(HolderConnectionCount() > 0);
    ::ShowCursor(FALSE);
    SetTimer(TimerCamera, kCameraTickMs);
    StartTesterJob();
    slideshow_.StartTimers();
    // Entries that cannot be trusted and photos a test left without its entry are dealt
    // with at once; the queued results wait for the connections.
    queuedResults_.Retry({}, GetSafeHwnd());
    if (!queuedResults_.IsEmpty()) SetTimer(kQueueRetryTimer, kQueueRetryMs);
    return TRUE;
}

void CEbrodexDlg::OnDestroy() {
    KillTimer(TimerCamera);
    testerJob_.RequestStop();
    testerJob_.WaitBriefly(kShutdownWaitMs);
    purgeJob_.RequestStop();
    purgeJob_.WaitBriefly(kShutdownWaitMs);
    backgroundJob_.RequestStop();
    backgroundJob_.WaitBriefly(kShutdownWaitMs);
    queuedResults_.RequestStop();
    queuedResults_.WaitBriefly(kShutdownWaitMs);
    KillTimer(kQueueRetryTimer);
    deviceManager_.Destroy();
    setupHolder_.DestroyWindow();
    webcam_.DestroyWindow();
}

void CEbrodexDlg::StartTesterJob() {
    testerJob_.ClearStop();
    testerJob_.Start(CTesterWorker(tester_, GetSafeHwnd(), testerJob_.StopFlag(), testerPresent_, lastLamp_));
}

void CEbrodexDlg::StartBackgroundJob(bool waitForList) {
    const HWND window = GetSafeHwnd();
    backgroundJob_.Start(
        [pattern = screen::BuiltInBackgroundsPattern(ModuleFolder), folder = HolderBackgroundsFolder()](
            CBackgroundJob::List& list, const std::atomic<bool>& stop) {
            screen::LoadBackgroundList(pattern, folder, list, stop);
        },
        [window] { screen::SendBackgroundsReady(window); });
    if (!waitForList) return;
    slideshow_.SetList(backgroundJob_.WaitForList());
    slideshow_.LoadFirstPicture();
}

LRESULT CEbrodexDlg::OnBackgroundsReady() {
    CBackgroundJob::List list;
    if (backgroundJob_.TakeFinished(list)) slideshow_.TakeList(list);
    return 1;
}

LRESULT CEbrodexDlg::OnAlcoLamp() {
    machine_.OnLampReading(static_cast<LampCode>(lastLamp_.load()));
    return 1;
}

void CEbrodexDlg::Refresh() {
    if (IsWindow()) screen::RefreshScreen(GetSafeHwnd(), webcam_.GetSafeHwnd(), screen_, Model(), true);
}

void CEbrodexDlg::Redraw() {
    if (IsWindow()) screen::RefreshScreen(GetSafeHwnd(), webcam_.GetSafeHwnd(), screen_, Model(), false);
}

bool CEbrodexDlg::ScreenSize(int& width, int& height) const {
    if (screen_.Width() <= 0 || screen_.Height() <= 0) return false;
    width = screen_.Width();
    height = screen_.Height();
    return true;
}

screen::ScreenModel CEbrodexDlg::Model() const {
    return screen::ScreenModel{machine_.ActiveState(), messages_,          &employee_,
                               slideshow_.Background(), slideshow_.Next(), slideshow_.FadeLevel()};
}

// The three texts of the screens, as the holder last loaded them.
void CEbrodexDlg::ReadMessages() {
    messages_ = {setupHolder_.MessageIdle(), setupHolder_.MessageResultGood(), setupHolder_.MessageResultBad()};
}

void CEbrodexDlg::RefreshConnections() {
    HolderRefreshStates();
    RetryQueuedResults();
}

bool CEbrodexDlg::PollDeviceManager() {
    return deviceManager_.CallMethod(CKVTDeviceManager::MethodPoll) != 0;
}

void CEbrodexDlg::OnDeviceEvent1(unsigned long) { SetTimer(TimerDeviceManagerPoll, kSecondMs); }

void CEbrodexDlg::OnDeviceEvent6(const std::wstring& serialNumber, const std::wstring& productTag, long flag) {
    if (!cardPoller_.OnDeviceArrived(serialNumber, productTag, flag)) return;
    SetTimer(TimerCardPoll, CCardPoller::PollPeriodMs);
    machine_.UpdateDeviceState();
}

void CEbrodexDlg::PollCard() {
    const bool waiting = machine_.ActiveMode() == ModeIdle && machine_.ActiveState() == StateIdle;
    const CardPollStep step = cardPoller_.Poll(waiting);
    for (const auto& line : step.logLines) Log(L"%s", line.c_str());
    if (step.outcome == CardPollStep::Outcome::ReaderLost) {
        if (machine_.ActiveMode() == ModeIdle && machine_.ActiveState() != StateStartup)
            machine_.SetActiveState(StateNoRFID);
        return;
    }
    if (step.startSearch) StartSearch();
    if (step.pollAgain) SetTimer(TimerCardPoll, kSecondMs);
}

void CEbrodexDlg::StartSearch() {
    machine_.SetActiveState(StateUserSearch);
    switch (cardSearch_.Search(employee_)) {
        case CardSearchOutcome::NoConnection: machine_.ShowErrorLater(StateNoConnection); return;
        case CardSearchOutcome::NotFound: machine_.ShowErrorLater(StateUserNotFound); return;
        case CardSearchOutcome::Blocked: machine_.ShowErrorLater(StateUserBlocked); return;
        case CardSearchOutcome::Test: break;
    }
    StartBackgroundJob(false);  // the new list arrives with its notice while the employee blows
    StartBreathTest();
}

void CEbrodexDlg::LoadSettings() {
    HolderLoadSettings();
    ReadMessages();
}

bool CEbrodexDlg::FindEmployee(EmployeeInfo& employee) {
    return ::FindEmployee(setupHolder_, reader_.cardId, employee);
}

void CEbrodexDlg::OnEmployeeFound(const EmployeeInfo& employee) {
    screen_.PreparePhoto(employee);
    StartPurgeJob();
}

std::vector<QueuedResult> CEbrodexDlg::PendingResults() const { return queuedResults_.Pending(); }

int CEbrodexDlg::BlockMinutes() const { return setupHolder_.BlockMinutes(); }

SYSTEMTIME CEbrodexDlg::LocalNow() const {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now;
}

void CEbrodexDlg::StartPurgeJob() {
    purgeJob_.ClearStop();
    purgeJob_.Start([database = employee_.databaseFolder, employee = employee_.employeeFolder,
                     &stop = purgeJob_.StopFlag()] { PurgeOldPhotos(database, employee, stop); });
}

// The previous test's reading, verdict and dates go before the breath test starts.
void CEbrodexDlg::StartBreathTest() {
    lastLamp_.exchange(LampNone);
    machine_.ClearTestRecord();
    recorder_.BeginTest();
    machine_.SetActiveState(StateReadAlco);
    machine_.SetActiveMode(ModeReadAlco);
}

void CEbrodexDlg::SuperviseCamera() { ::SuperviseCamera(machine_.ActiveMode(), *camera_, webcam_.GetSafeHwnd()); }

void CEbrodexDlg::OnSlideshowTimer(unsigned id) {
    switch (id) {
        case TimerFadeStep: slideshow_.OnFadeStep(); break;
        case TimerNextBackground: slideshow_.OnNextPicture(); break;
        case TimerRedraw: slideshow_.OnRedraw(); break;
        default: break;
    }
}

double CEbrodexDlg::Now() const { return fw::LocalNowOleDate(); }

bool CEbrodexDlg::RegisterAlcoData(LampCode lamp, const TestRecord& record) {
    return recorder_.RegisterAlcoData(lamp, record);
}

bool CEbrodexDlg::SaveTestResult(const TestRecord& record) {
    const bool saved = recorder_.SaveTestResult(record);
    // Kept beyond the save's rounds: a share that is gone for minutes must not lose a result.
    if (!queuedResults_.IsEmpty()) SetTimer(kQueueRetryTimer, kQueueRetryMs);
    return saved;
}

void CEbrodexDlg::RetryQueuedResults() {
    for (int queued = queuedResults_.QueueHeldBack(); queued > 0; --queued) Log(L"Test data queued for a later save.");
    std::vector<std::wstring> available;
    for (int i = 0, count = setupHolder_.ConnectionCount(); i < count; ++i) {
        const ConnectionItem* item = setupHolder_.ConnectionAt(i);
        if (item && IsAvailable(item->state)) available.push_back(item->path);
    }
    queuedResults_.Retry(available, GetSafeHwnd());
}

// While results wait, the connections are checked again every half minute on the idle
// screen (a search checks them anyway).
void CEbrodexDlg::OnQueueRetryTimer() {
    KillTimer(kQueueRetryTimer);
    if (queuedResults_.IsEmpty()) return;
    if (machine_.ActiveMode() == ModeIdle && machine_.ActiveState() != StateStartup) RefreshConnections();
    SetTimer(kQueueRetryTimer, kQueueRetryMs);
}

LRESULT CEbrodexDlg::OnQueuedResultSaved() {
    for (int saved = queuedResults_.TakeSaved(); saved > 0; --saved) Log(L"Queued test data saved to patient.profile.");
    return 1;
}

int CEbrodexDlg::HolderConnectionCount() const { return setupHolder_.ConnectionCount(); }
std::wstring CEbrodexDlg::HolderBackgroundsFolder() const { return setupHolder_.BackgroundsPath(); }
void CEbrodexDlg::HolderLoadSettings() { setupHolder_.LoadSettings(); }
void CEbrodexDlg::HolderRefreshStates() { setupHolder_.RefreshStates(); }
bool CEbrodexDlg::HolderHasAvailableDatabase() const { return setupHolder_.HasAvailableDatabase(); }
