// A card at the kiosk, on the window thread: from the card poll that reads the card to the
// first frame of the breath test (StateReadAlco) painted, with a 100,000-employee local
// database and employee photos of 5 megapixels (two employees near the index's end, in
// turns, so every round finds a new one). The kiosk dialog runs here for real, as the
// terminal runs it: its card reader on the simulated driver (tools/simulators/ftd2xx-sim), its tester
// worker on the simulated testers (tools/simulators/tester-sim, set to show no lamp), its timers,
// states, lookup, jobs, work log, screen and painting at the screen's size. The benchmark
// only watches the window's messages: the poll (timer 3) that gets the card starts the
// clock, the first paint after "SetActiveState: StateReadAlco" reached the work log stops
// it. Then it ends the breath test at once (timer 9 killed, the end of the no-reading
// screen sent) so the next card finds the kiosk idle again. The rounds come in pairs of
// pairs: both employees at first sight (the kiosk's store of panel photos emptied before
// the card, so the photo is decoded as every time before the store), then both again
// (their panel photos kept from the first sight), so the two figures come from one run.
// Afterwards the steps of a round are timed one by one on the same data.
//   card_benchmark [--rounds N] [--employees N]
// It needs the simulated testers: run it through ctest, which brings them up, e.g.
//   EBX_CARD_BENCHMARK_ARGS="--rounds 20" ctest --test-dir build/i686 -R card_benchmark -V
// (the variable's arguments replace the short run's).
#include "app/EventLog.h"
#include "database/EmployeeLookup.h"
#include "framework/ComInit.h"
#include "framework/CWinApp.h"
#include "framework/GdiplusSession.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "kiosk/CEbrodexDlg.h"
#include "kiosk/KioskStates.h"
#include "kiosk/screen/CScreenComposer.h"
#include "setup/CSetupDialog.h"
#include "storage/CKVTKeyFile.h"
#include "storage/DataFolders.h"
#include "storage/FileOperations.h"
#include "tests/support/TesterSimControl.h"
#include "tools/benchmarks/BenchmarkClock.h"
#include "tools/benchmarks/BenchmarkFiles.h"
#include "tests/support/PhotoLikePicture.h"
#include "tests/support/SampleDatabase.h"
#include "admin/indexer/CardIndexWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kTesterPorts[] = {"COM21", "COM22", "COM23"};
constexpr int kPhotoWidth = 1944, kPhotoHeight = 2592;

struct Figures {
    double median = 0, best = 0, worst = 0;
};

Figures Summary(std::vector<double> times) {
    if (times.empty()) return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

void Print(const char* what, const Figures& f, size_t runs) {
    std::printf("  %-52s median %7.1f ms, best %7.1f, worst %7.1f  (%zu runs)\n", what, f.median, f.best, f.worst,
                runs);
}

// The command line's words, or those of EBX_CARD_BENCHMARK_ARGS when it is set.
std::vector<std::wstring> Arguments(int argc, wchar_t** argv) {
    std::vector<std::wstring> words(argv + 1, argv + argc);
    wchar_t text[512] = {};
    if (::GetEnvironmentVariableW(L"EBX_CARD_BENCHMARK_ARGS", text, 512) == 0) return words;
    words.clear();
    std::wstring word;
    for (const wchar_t* c = text;; ++c) {
        if (*c == L' ' || *c == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == 0) break;
        } else {
            word += *c;
        }
    }
    return words;
}

int Argument(const std::vector<std::wstring>& words, const wchar_t* name, int fallback) {
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == name) return std::max(1, _wtoi(words[i + 1].c_str()));
    return fallback;
}

std::wstring NewTempFolder(const wchar_t* name) { return ::NewTempFolder(L"card-bench", name); }

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

bool WriteBytes(const std::wstring& path, const std::string& bytes, bool append) {
    HANDLE file =
        ::CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    ::CloseHandle(file);
    return ok;
}

// A camera-like portrait, so the JPEG decoder has a photo's work to do.
bool WritePhoto(const std::wstring& path) {
    const std::unique_ptr<Gdiplus::Bitmap> picture = PhotoLikePicture(kPhotoWidth, kPhotoHeight, 1);
    if (!picture) return false;
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(codecs[i].MimeType) == L"image/jpeg")
            return picture->Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
    return false;
}

// The database: the card index of every employee, and the folders of the last two only,
// with their profiles and photos (only a candidate's folder is ever opened). The cards of
// the two are presented in turns, so each round finds another employee than the last.
struct Employee {
    std::uint64_t card = 0;
    std::wstring photo;
};

struct Site {
    std::wstring database;
    std::vector<Employee> employees;
    std::size_t indexBytes = 0;
};

bool MakeSite(Site& site, int employees) {
    site.database = NewTempFolder(L"database");
    const std::vector<CardIndexRecord> records = GeneratedCardRecords(static_cast<std::size_t>(employees));
    const std::string index = BuildCardIndexFile(records);
    site.indexBytes = index.size();
    if (!WriteCardIndexFile(site.database + L"\\database.$id", index)) return false;
    for (size_t n = records.size() >= 2 ? records.size() - 2 : 0; n < records.size(); ++n) {
        const CardIndexRecord& record = records[n];
        std::wstring folder = site.database;
        for (std::size_t start = 0, slash; start <= record.text1.size(); start = slash + 1) {
            slash = record.text1.find(L'\\', start);
            if (slash == std::wstring::npos) slash = record.text1.size();
            folder = site.database + L"\\" + record.text1.substr(0, slash);
            MakeFolder(folder);
        }
        Employee employee{record.cardNumber, folder + L"\\photo.jpg"};
        const bool photo = site.employees.empty()
                               ? WritePhoto(employee.photo)
                               : ::CopyFileW(site.employees.front().photo.c_str(), employee.photo.c_str(), FALSE) != 0;
        if (!photo ||
            !WriteProfileKeys(folder + L"\\patient.profile", {{L"Name", record.text2},
                                                              {L"ID", fw::Format(L"%d", record.employeeId)},
                                                              {L"RFID", fw::Format(L"%I64X", record.cardNumber)},
                                                              {L"BDate", L"01.02.1980"},
                                                              {L"Photo", L"photo.jpg"}}))
            return false;
        site.employees.push_back(employee);
    }
    return !site.employees.empty();
}

// Follows the kiosk window's messages and drives the rounds from a thread timer of its
// own, on the kiosk's thread (inside its modal loop).
class Driver {
public:
    Driver(int rounds, std::wstring feed, std::wstring log)
        : rounds_(rounds), feed_(std::move(feed)), log_(std::move(log)) {
        current_ = this;
    }
    ~Driver() { current_ = nullptr; }

    void Start() { tick_ = ::SetTimer(nullptr, 0, 50, &Driver::OnTick); }

    // total: photos kept from before; firstSight: the photo decoded (the store emptied).
    std::vector<double> total, firstSight, searchScreen, whole;
    int notFullScreen = 0;
    bool timedOut = false;
    int clientWidth = 0, clientHeight = 0;

private:
    enum class Step { FindWindow, WaitIdle, CardPresented, EndTest, Done };

    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_) current_->Tick();
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        Driver* self = current_;
        if (!self) return 0;
        return self->Handle(hwnd, msg, wParam, lParam);
    }

    LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        const bool poll = msg == WM_TIMER && wParam == TimerCardPoll && step_ == Step::CardPresented && depth_ == 0;
        if (poll) {
            inPoll_ = true;
            pollStart_ = NowMs();
            logAtPoll_ = LogSize();
            paintsInPoll_.clear();
            RECT client{};
            ::GetClientRect(hwnd, &client);
            pollWidth_ = client.right;
            pollHeight_ = client.bottom;
        }
        ++depth_;
        const LRESULT result = ::CallWindowProcW(original_, hwnd, msg, wParam, lParam);
        --depth_;
        if (msg == WM_PAINT && inPoll_) paintsInPoll_.push_back({NowMs(), LogSize()});
        if (poll) {
            inPoll_ = false;
            dispatchEnd_ = NowMs();
            Measured();
        }
        return result;
    }

    struct Paint {
        double at;
        ULONGLONG logSize;
    };

    ULONGLONG LogSize() const {
        WIN32_FILE_ATTRIBUTE_DATA status{};
        if (!::GetFileAttributesExW(log_.c_str(), GetFileExInfoStandard, &status)) return 0;
        return (static_cast<ULONGLONG>(status.nFileSizeHigh) << 32) | status.nFileSizeLow;
    }

    // A frame shows a state once the state's log line (written just before the state is
    // entered and drawn) is in the log: the first paint after it is the state's first frame.
    double PaintedAfter(const std::wstring& text, const wchar_t* line) const {
        const size_t at = text.find(line);
        if (at == std::wstring::npos) return 0;
        const ULONGLONG end = logAtPoll_ + 2 * (at + wcslen(line));
        for (const Paint& p : paintsInPoll_)
            if (p.logSize >= end) return p.at;
        return 0;
    }

    void Measured() {
        const std::wstring text = LogSince(logAtPoll_);
        const double readAlco = PaintedAfter(text, L"SetActiveState: StateReadAlco\r\n");
        if (readAlco <= 0) return;
        step_ = Step::EndTest;
        // A round the display shrank under is not counted.
        if (pollWidth_ != ::GetSystemMetrics(SM_CXSCREEN) || pollHeight_ != ::GetSystemMetrics(SM_CYSCREEN)) {
            ++notFullScreen;
            return;
        }
        (presentedFirstSight_ ? firstSight : total).push_back(readAlco - pollStart_);
        whole.push_back(dispatchEnd_ - pollStart_);
        searchScreen.push_back(PaintedAfter(text, L"SetActiveState: StateUserSearch\r\n") - pollStart_);
    }

    std::wstring LogSince(ULONGLONG offset) const {
        HANDLE file = ::CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return {};
        LARGE_INTEGER size{}, at{};
        ::GetFileSizeEx(file, &size);
        at.QuadPart = static_cast<LONGLONG>(offset);
        ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        const DWORD length = static_cast<DWORD>(std::min<LONGLONG>(size.QuadPart - at.QuadPart, 1 << 20)) & ~1u;
        std::wstring text(length / 2, L'\0');
        DWORD read = 0;
        ::ReadFile(file, text.data(), length, &read, nullptr);
        ::CloseHandle(file);
        text.resize(read / 2);
        return text;
    }

    static BOOL CALLBACK FindKiosk(HWND hwnd, LPARAM self) {
        wchar_t name[16] = {};
        ::GetClassNameW(hwnd, name, 16);
        if (std::wstring(name) != L"#32770" || !::IsWindowVisible(hwnd)) return TRUE;
        wchar_t text[32] = {};
        ::GetWindowTextW(hwnd, text, 32);
        if (std::wstring(text) != L"Ebrodex") return TRUE;
        reinterpret_cast<Driver*>(self)->window_ = hwnd;
        return FALSE;
    }

    // The last mode and state the work log names (the kiosk writes it on this thread).
    void LastModeAndState(std::wstring& mode, std::wstring& state) const {
        HANDLE file = ::CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        LARGE_INTEGER size{};
        ::GetFileSizeEx(file, &size);
        const DWORD tail = static_cast<DWORD>(std::min<LONGLONG>(size.QuadPart, 16384)) & ~1u;
        LARGE_INTEGER at{};
        at.QuadPart = (size.QuadPart - tail) & ~1LL;
        ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        std::wstring text(tail / 2, L'\0');
        DWORD read = 0;
        ::ReadFile(file, text.data(), tail, &read, nullptr);
        ::CloseHandle(file);
        text.resize(read / 2);
        const auto lastOf = [&](const wchar_t* prefix) {
            const size_t p = text.rfind(prefix);
            if (p == std::wstring::npos) return std::wstring();
            const size_t start = p + wcslen(prefix);
            return text.substr(start, text.find(L'\r', start) - start);
        };
        mode = lastOf(L"SetActiveMode: ");
        state = lastOf(L"SetActiveState: ");
    }

    void Tick() {
        const double now = NowMs();
        switch (step_) {
            case Step::FindWindow: {
                ::EnumThreadWindows(::GetCurrentThreadId(), &Driver::FindKiosk, reinterpret_cast<LPARAM>(this));
                if (!window_) break;
                original_ = reinterpret_cast<WNDPROC>(
                    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Driver::Proc)));
                step_ = Step::WaitIdle;
                since_ = now;
                break;
            }
            case Step::WaitIdle: {
                std::wstring mode, state;
                LastModeAndState(mode, state);
                if (!FullScreen(now)) break;
                if (mode == L"ModeIdle" && state == L"StateIdle") {
                    const size_t round = total.size() + firstSight.size();
                    if (static_cast<int>(total.size()) >= rounds_ && static_cast<int>(firstSight.size()) >= rounds_) {
                        step_ = Step::Done;
                        ::PostMessageW(window_, WM_CLOSE, 0, 0);
                        break;
                    }
                    presentedFirstSight_ = (round / 2) % 2 == 0;
                    if (round % 4 == 0) DeletePath(DataFolder + L"\\PanelPhotos\\*.panel");
                    WriteBytes(feed_, "Mifare[" + cards[round % cards.size()] + "]\r\n", true);
                    step_ = Step::CardPresented;
                    since_ = now;
                } else if (now - since_ > 90000) {
                    Fail();
                }
                break;
            }
            case Step::CardPresented:
                if (now - since_ > 30000) Fail();
                break;
            case Step::EndTest:
                // The employee does not blow: the wait ends at once instead of after 15 s.
                ::KillTimer(window_, TimerReadAlco);
                ::PostMessageW(window_, WM_TIMER, TimerUserNoAlco, 0);
                WriteBytes(feed_, "No card\r\n", true);
                step_ = Step::WaitIdle;
                since_ = now;
                break;
            case Step::Done: break;
        }
    }

    // Maximised, as the kiosk shows itself (a display without a window manager does not
    // keep that: the kiosk is maximised again from here, as the tests do), and so for a
    // while, so the round is composed at the screen's size.
    bool FullScreen(double now) {
        RECT client{};
        ::GetClientRect(window_, &client);
        clientWidth = client.right;
        clientHeight = client.bottom;
        const bool full = ::IsZoomed(window_) && clientWidth == ::GetSystemMetrics(SM_CXSCREEN) &&
                          clientHeight == ::GetSystemMetrics(SM_CYSCREEN);
        if (!full) {
            ::ShowWindow(window_, SW_SHOWMAXIMIZED);
            fullSince_ = 0;
            return false;
        }
        if (fullSince_ == 0) fullSince_ = now;
        return now - fullSince_ >= 500;
    }

    void Fail() {
        std::wstring mode, state;
        LastModeAndState(mode, state);
        std::printf("gave up waiting (step %d) in %ls / %ls\n", static_cast<int>(step_), mode.c_str(), state.c_str());
        HANDLE file = ::CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            std::wstring text(8192, L'\0');
            LARGE_INTEGER size{}, at{};
            ::GetFileSizeEx(file, &size);
            at.QuadPart = std::max<LONGLONG>(0, size.QuadPart - 16384) & ~1LL;
            ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
            DWORD read = 0;
            ::ReadFile(file, text.data(), 16384, &read, nullptr);
            ::CloseHandle(file);
            text.resize(read / 2);
            std::printf("the work log ends:\n%s\n", fw::ToCodePage(text, CP_UTF8).c_str());
        }
        timedOut = true;
        step_ = Step::Done;
        if (window_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
    }

public:
    std::vector<std::string> cards;  // as the reader's Mifare lines give them

private:
    static inline Driver* current_ = nullptr;
    int rounds_;
    std::wstring feed_, log_;
    UINT_PTR tick_ = 0;
    HWND window_ = nullptr;
    WNDPROC original_ = nullptr;
    Step step_ = Step::FindWindow;
    bool presentedFirstSight_ = false;
    double since_ = 0, pollStart_ = 0, dispatchEnd_ = 0, fullSince_ = 0;
    int pollWidth_ = 0, pollHeight_ = 0;
    ULONGLONG logAtPoll_ = 0;
    std::vector<Paint> paintsInPoll_;
    bool inPoll_ = false;

    int depth_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> words = Arguments(argc, argv);
    const int rounds = Argument(words, L"--rounds", 20);
    const int employees = Argument(words, L"--employees", 100000);
    fw::InitCommonControls(0xFF);
    fw::ScopedOleInit ole;
    fw::GdiplusSession gdiplus;
    gdiplus.Startup(true);

    DataFolder = NewTempFolder(L"data");
    TempFolder = NewTempFolder(L"temp");
    ModuleFolder = ProgramFolder();  // the built-in backgrounds beside the program
    const std::wstring work = NewTempFolder(L"work");
    Site site;
    if (!MakeSite(site, employees)) {
        std::printf("the database could not be written\n");
        return 1;
    }
    WriteProfileKeys(DataFolder + L"\\ebrodex.profile", {{L"UserBlockTime", L"30"}, {L"UseLogFile", L"true"}});
    WriteProfileKeys(DataFolder + L"\\00000001.profile", {{L"Path", site.database}});
    WriteProfileKeys(DataFolder + L"\\connection.profile", {{L"1", L"00000001"}});

    // The simulated reader driver, loaded first so the kiosk's load of "ftd2xx.dll" finds it.
    const std::wstring feed = work + L"\\reader-feed.txt", config = work + L"\\ftd2xx-sim.txt";
    WriteBytes(feed, "", false);
    WriteBytes(config, "device|KRV0001|KRVRFID reader|" + fw::ToCodePage(feed, CP_UTF8) + "|\n", false);
    ::SetEnvironmentVariableW(L"EBX_FTD2XX_SIM", config.c_str());
    const std::wstring driver = work + L"\\ftd2xx.dll";
    if (!::CopyFileW(EBX_FTD2XX_SIM_DLL, driver.c_str(), FALSE) || !::LoadLibraryW(driver.c_str())) {
        std::printf("the simulated reader driver could not be loaded\n");
        return 1;
    }
    TesterSimControl tester;
    for (const char* port : kTesterPorts)
        if (!tester.Set(port, "lamp none")) {
            std::printf("the tester simulator does not answer (run with its fixture: ctest -R card_benchmark)\n");
            return 1;
        }
    const std::wstring log = work + L"\\Ebrodex.log";
    OpenLog(log);

    std::printf("%d employees (index %zu bytes), the cards of the last two records in turns, photos %d x %d JPEG\n",
                employees, site.indexBytes, kPhotoWidth, kPhotoHeight);
    Driver drive(rounds, feed, log);
    for (const Employee& employee : site.employees)
        drive.cards.push_back(fw::ToCodePage(fw::Format(L"%I64X", employee.card), CP_ACP));
    {
        CEbrodexDlg kiosk;
        drive.Start();
        kiosk.DoModal();
    }
    LogPath.clear();
    for (const char* port : kTesterPorts) tester.Set(port, "demo");

    std::printf("Client area %d x %d (%d rounds left out: the window was not full screen).\n", drive.clientWidth,
                drive.clientHeight, drive.notFullScreen);
    std::printf("From the poll that reads the card (timer 3) to the breath test's first frame painted:\n");
    Print("whole way, the panel photo kept from before", Summary(drive.total), drive.total.size());
    std::printf("  each round (ms):");
    for (double t : drive.total) std::printf(" %.0f", t);
    std::printf("\n");
    Print("whole way, first sight (the photo decoded)", Summary(drive.firstSight), drive.firstSight.size());
    std::printf("  each round (ms):");
    for (double t : drive.firstSight) std::printf(" %.0f", t);
    std::printf("\n");
    Print("  of which: to the StateUserSearch frame painted", Summary(drive.searchScreen), drive.searchScreen.size());
    Print("the poll's whole handler (also ModeReadAlco entered)", Summary(drive.whole), drive.whole.size());

    // The steps of a round one by one, on the same database and photo.
    CSetupDialog holder;
    holder.CreateHidden(nullptr);
    EmployeeInfo info;
    screen::CScreenComposer composer;
    composer.Resize(std::max(1, drive.clientWidth), std::max(1, drive.clientHeight));
    std::vector<double> settings, find, load, prepare;
    bool found = true;
    for (int i = 0; i < std::max(3, rounds); ++i) {
        double t = NowMs();
        holder.LoadSettings();
        holder.RefreshStates();
        found = holder.HasAvailableDatabase() && found;
        settings.push_back(NowMs() - t);
        t = NowMs();
        const Employee& employee = site.employees[static_cast<size_t>(i) % site.employees.size()];
        found = FindEmployee(holder, employee.card, info) && found;
        find.push_back(NowMs() - t);
        t = NowMs();
        auto photo = LoadPhoto(employee.photo);
        load.push_back(NowMs() - t);
        t = NowMs();
        composer.PreparePhoto(info);
        prepare.push_back(NowMs() - t);
    }
    // As the kiosk runs them: the search leaves the photo to the screen, whose store holds it.
    std::vector<double> findPathOnly, prepareKept, searchFrame, breathFrame;
    screen::CPanelPhotoCache store(DataFolder + L"\\PanelPhotos");
    composer.SetPhotoStore(&store);
    screen::ScreenModel model;
    model.employee = &info;
    for (int i = 0; i < std::max(3, rounds); ++i) {
        const Employee& employee = site.employees[static_cast<size_t>(i) % site.employees.size()];
        model.state = StateUserSearch;
        double t = NowMs();
        composer.Render(model);
        searchFrame.push_back(NowMs() - t);
        t = NowMs();
        found = FindEmployee(holder, employee.card, info, PhotoLoading::PathOnly) && found;
        findPathOnly.push_back(NowMs() - t);
        t = NowMs();
        composer.PreparePhoto(info);
        prepareKept.push_back(NowMs() - t);
        model.state = StateReadAlco;
        t = NowMs();
        composer.Render(model);
        breathFrame.push_back(NowMs() - t);
    }
    holder.DestroyWindow();
    std::printf("The steps alone:\n");
    Print("LoadSettings + RefreshStates + HasAvailableDatabase", Summary(settings), settings.size());
    Print("FindEmployee (index walk, profile, photo decoded)", Summary(find), find.size());
    Print("  the photo's decoding alone (LoadPhoto)", Summary(load), load.size());
    Print("photo prepared for the panel", Summary(prepare), prepare.size());
    Print("FindEmployee as the kiosk runs it (the photo's path only)", Summary(findPathOnly), findPathOnly.size());
    Print("  photo for the panel from the store (kept or made)", Summary(prepareKept), prepareKept.size());
    Print("StateUserSearch frame composed", Summary(searchFrame), searchFrame.size());
    Print("StateReadAlco frame composed (layer with the panel)", Summary(breathFrame), breathFrame.size());

    DeletePath(DataFolder);
    DeletePath(TempFolder);
    DeletePath(site.database);
    DeletePath(work);
    const bool ok = !drive.timedOut && static_cast<int>(drive.total.size()) == rounds &&
                    static_cast<int>(drive.firstSight.size()) == rounds && found;
    if (!ok)
        std::printf("NOT COMPLETE: %zu of %d rounds%s\n", drive.total.size(), rounds,
                    found ? "" : ", employee not found");
    return ok ? 0 : 1;
}
