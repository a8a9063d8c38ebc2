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
#include "framework/WindowNotice.h"
#include "kiosk/CHolderCamera.h"
#include "kiosk/CameraSupervision.h"
#include "kiosk/screen/BackgroundLoader.h"
#include "kiosk/screen/KioskScreen.h"
#include "kiosk/screen/ScreenStates.h"
#include "kiosk/KioskResources.h"
#include "storage/DataFolders.h"
#include "update/VersionFile.h"

#include <algorithm>

namespace {

constexpr unsigned kShutdownWaitMs = 10;
// Beyond the kiosk's own timers 1 to 18: the retry of queued results.
constexpr unsigned kQueueRetryTimer = 19;
constexpr unsigned kQueueRetryMs = 30000;
// The site's status file, once a minute.
constexpr unsigned kSiteReportTimer = 20;

std::wstring QueueFolder() { return DataFolder + L"\\ResultQueue"; }
static_assert(CKVTWebCamHolder::ControlId == IDC_WEBCAM_HOLDER);

}  // namespace

CEbrodexDlg::CEbrodexDlg()
    : CDialog(IDD_EBRODEX_DIALOG),
      icon_(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      camera_(std::make_unique<CHolderCamera>(webcam_)),
      panelPhotos_(DataFolder + L"\\PanelPhotos"),
      site_(DataFolder, LocalComputerName(), ReadBuild(ModuleFolder + L"\\Version")),
      queuedResults_(QueueFolder()) {
    recorder_.SetQueue(&queuedResults_);
    screen_.SetPhotoStore(&panelPhotos_);
    jobs_.Add(testerJob_);
    jobs_.Add(purgeJob_);
    jobs_.Add(backgroundJob_);
    jobs_.Add(queuedResults_);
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
        slideshow_.OnScreenSize(LOWORD(l), HIWORD(l));
        screen::OnScreenSize(GetSafeHwnd(), webcam_.GetSafeHwnd(), screen_, Model(), LOWORD(l), HIWORD(l));
        return 0;
    });
    OnMessage(WM_QUERYDRAGICON, [this](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(icon_); });
    OnMessage(WM_QUERYENDSESSION, [](WPARAM, LPARAM) -> LRESULT { return TRUE; });
    OnMessage(WM_ALCO_LAMP, [this](WPARAM, LPARAM) { return OnAlcoLamp(); });
    OnMessage(WM_BACKGROUNDS_READY, [this](WPARAM, LPARAM) { return OnBackgroundsReady(); });
    OnMessage(WM_QUEUED_RESULT_SAVED, [this](WPARAM, LPARAM) { return OnQueuedResultSaved(); });
    OnMessage(WM_SITE_ROUND_ENDED, [this](WPARAM, LPARAM) -> LRESULT {
        site_.OnRoundEnded();
        return 1;
    });
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
        if (id == kQueueRetryTimer) {
            OnQueueRetryTimer();
            return 0;
        }
        if (id == kSiteReportTimer) {
            ReportToSite();
            return 0;
        }
        return machine_.OnTimer(static_cast<unsigned>(id)) ? 0 : Default();
    });
}

CEbrodexDlg::~CEbrodexDlg() {
    // The jobs borrow the dialog's members: they must all have ended first.
    jobs_.WaitAll();
    OnQueuedResultSaved();  // the saves whose notices came after the window had closed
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
    deviceManager_.Create(
        GetSafeHwnd(), *this, [this] { return reader_.IsOpen(); }, &CKVTControlHost::CreateSource);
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
    ReportToSite();
    return TRUE;
}

void CEbrodexDlg::OnDestroy() {
    KillTimer(TimerCamera);
    jobs_.StopAll(kShutdownWaitMs);
    KillTimer(kQueueRetryTimer);
    KillTimer(kSiteReportTimer);
    if (site_.Reporting()) site_.OnEnd(SiteFactsNow());
    deviceManager_.Destroy();
    setupHolder_.DestroyWindow();
    webcam_.DestroyWindow();
}

void CEbrodexDlg::StartTesterJob() {
    testerJob_.ClearStop();
    const HWND window = GetSafeHwnd();
    testerJob_.Start(CTesterWorker(
        tester_, [window] { fw::SendNotice(window, WM_ALCO_LAMP); }, testerJob_.StopFlag(), testerPresent_, lastLamp_));
}

void CEbrodexDlg::StartBackgroundJob(bool waitForList) {
    const HWND window = GetSafeHwnd();
    backgroundJob_.Start(
        [pattern = screen::BuiltInBackgroundsPattern(ModuleFolder), folder = HolderBackgroundsFolder()](
            CBackgroundJob::List& list, const std::atomic<bool>& stop) {
            screen::LoadBackgroundList(pattern, folder, list, stop);
        },
        [window] { fw::SendNotice(window, WM_BACKGROUNDS_READY); });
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
    NoteErrorScreen();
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
    return screen::ScreenModel{machine_.ActiveState(),  messages_,         &employee_,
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

bool CEbrodexDlg::PollDeviceManager() { return deviceManager_.CallMethod(CKVTDeviceManager::MethodPoll) != 0; }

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
    // The screen decodes the photo only when its store does not hold it as the panel shows it.
    return ::FindEmployee(setupHolder_, reader_.cardId, employee, PhotoLoading::PathOnly);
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
    ReportVerdict(record);  // the verdict is on the screen: the site hears of it first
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

CameraState CEbrodexDlg::CameraStateNow() const {
    if (!camera_->IsCameraPresent()) return CameraState::Absent;
    return CameraDeliversNoPicture() ? CameraState::NoPicture : CameraState::Present;
}

SiteFacts CEbrodexDlg::SiteFactsNow() {
    SiteFacts facts{reader_.IsOpen(), testerPresent_.load(), CameraStateNow(), 0, setupHolder_.ConnectionCount()};
    for (int i = 0; i < facts.databasesConfigured; ++i) {
        const ConnectionItem* item = setupHolder_.ConnectionAt(i);
        if (item && IsAvailable(item->state)) ++facts.databasesAvailable;
    }
    return facts;
}

void CEbrodexDlg::ReportToSite() {
    KillTimer(kSiteReportTimer);
    SetTimer(kSiteReportTimer, CSiteReports::kPeriodMs);
    site_.SetTargets({setupHolder_.Settings().statusPath, setupHolder_.Settings().alertUrl});
    if (site_.Reporting()) site_.OnMinute(SiteFactsNow(), GetSafeHwnd());
}

void CEbrodexDlg::ReportVerdict(const TestRecord& record) {
    const std::wstring& stamp = recorder_.Dates().ebrodexDate;
    // Without a camera the test has no photo.
    std::wstring photo = recorder_.KeptPhoto();
    if (photo.empty() && recorder_.CameraPresent())
        photo =
            EmployeeFolderPath(employee_.databaseFolder, employee_.employeeFolder) + L"\\" + stamp + L".ebrodex.png";
    site_.SetTargets({setupHolder_.Settings().statusPath, setupHolder_.Settings().alertUrl});
    site_.OnVerdict(SiteFactsNow(), {stamp, record.Refuses(), employee_.name, employee_.employeeId, photo},
                    GetSafeHwnd());
}

// A screen that tells of a fault (the warning band) is the status file's last error.
void CEbrodexDlg::NoteErrorScreen() {
    const TerminalState state = machine_.ActiveState();
    if (state == shownState_) return;
    shownState_ = state;
    const screen::StateScreen shown = screen::ScreenForState(state, messages_);
    if (shown.colour == screen::kWarningBand) site_.OnErrorScreen(shown.text.substr(0, shown.text.find(L'\n')));
}
