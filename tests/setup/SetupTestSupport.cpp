#include "tests/setup/SetupTestSupport.h"

#include "database/ConnectionFiles.h"
#include "framework/Controls.h"
#include "setup/SetupResources.h"
#include "storage/CKVTKeyFile.h"
#include "storage/DataFolders.h"
#include "tests/support/TestHelpers.h"

#include <commctrl.h>

#include <gtest/gtest.h>

void WriteProfile(const std::wstring& path, const Keys& keys, bool scrambled) {
    CKVTKeyFile file;
    file.Open(path, 1, 0);
    for (const auto& [key, value] : keys) {
        file.SetValue(key, value, scrambled ? CKVTKeyFile::ScrambledMarker : CKVTKeyFile::PlainMarker);
    }
    ASSERT_TRUE(file.SaveRetry(1, 0)) << testing_support::WideToUtf8(path);
}

std::wstring ValueIn(const std::wstring& path, const std::wstring& key) {
    CKVTKeyFile file;
    std::wstring value;
    return file.ReadValue(key, value, path) ? value : L"<missing>";
}

TestFolders::TestFolders()
    : savedData_(DataFolder),
      savedModule_(ModuleFolder),
      data_(testing_support::MakeTempFolder(L"setup-data")),
      module_(testing_support::MakeTempFolder(L"setup-module")),
      scratch_(testing_support::MakeTempFolder(L"setup-scratch")) {
    DataFolder = data_;
    ModuleFolder = module_;
}

TestFolders::~TestFolders() {
    DataFolder = savedData_;
    ModuleFolder = savedModule_;
    testing_support::WipeFolder(data_);
    testing_support::WipeFolder(module_);
    testing_support::WipeFolder(scratch_);
}

void TestFolders::AddConnectionFile(const std::wstring& id, const std::wstring& path) const {
    WriteProfile(data_ + L"\\" + id + L".profile", {{L"Path", path}});
}

void TestFolders::WriteList(const Keys& keys) const { WriteProfile(ListFile(), keys); }

bool TestSetupDialog::Click(int id) const { return ClickItem(GetSafeHwnd(), id); }

void TestSetupDialog::Type(int id, const std::wstring& text) const {
    ::SendMessageW(GetDlgItem(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring TestSetupDialog::Text(int id) const { return fw::GetItemText(GetSafeHwnd(), id); }
bool TestSetupDialog::Checked(int id) const { return fw::IsItemChecked(GetSafeHwnd(), id); }
bool TestSetupDialog::Enabled(int id) const { return ::IsWindowEnabled(GetDlgItem(id)) != FALSE; }

bool ClickItem(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    if (!control || !::IsWindowEnabled(control)) return false;
    ::SendMessageW(control, BM_CLICK, 0, 0);
    return true;
}

namespace {
BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}
}  // namespace

std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND FindThreadDialog(const std::wstring& caption) {
    for (HWND window : ThreadWindows()) {
        if (::IsWindowVisible(window) && fw::GetWindowTextString(window) == caption) return window;
    }
    return nullptr;
}

namespace {
thread_local LoopSteps* t_loopSteps = nullptr;
}  // namespace

LoopSteps::LoopSteps(std::vector<Step> steps, DWORD timeoutMs)
    : steps_(std::move(steps)), deadline_(::GetTickCount64() + timeoutMs) {
    t_loopSteps = this;
    timer_ = ::SetTimer(nullptr, 0, 50, &LoopSteps::OnTick);
}

LoopSteps::~LoopSteps() {
    if (timer_) ::KillTimer(nullptr, timer_);
    t_loopSteps = nullptr;
}

void CALLBACK LoopSteps::OnTick(HWND, UINT, UINT_PTR, DWORD) {
    LoopSteps* self = t_loopSteps;
    if (!self || self->AllDone()) return;
    if (::GetTickCount64() > self->deadline_) {
        ADD_FAILURE() << "step " << self->next_ << " never completed";
        self->next_ = self->steps_.size();
        return;
    }
    // A step may run a nested loop (a click that opens a dialog): it is not entered twice.
    static thread_local bool running = false;
    if (running) return;
    running = true;
    if (self->steps_[self->next_]()) ++self->next_;
    running = false;
}

std::wstring TestSetupDialog::Cell(int item, int column) const {
    return fw::CListViewCtrl(GetDlgItem(IDC_CONNECTION_LIST)).GetItemText(item, column);
}

int TestSetupDialog::Count() const { return fw::CListViewCtrl(GetDlgItem(IDC_CONNECTION_LIST)).GetItemCount(); }

int TestSetupDialog::Selected() const { return fw::CListViewCtrl(GetDlgItem(IDC_CONNECTION_LIST)).GetSelectedIndex(); }

std::vector<std::wstring> TestSetupDialog::Names() const {
    std::vector<std::wstring> names;
    for (int i = 0; i < Count(); ++i) names.push_back(Cell(i, 0));
    return names;
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (::GetTickCount64() > end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}
