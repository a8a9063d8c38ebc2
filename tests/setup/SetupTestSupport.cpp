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

void TestSetupDialog::Click(int id) const {
    ::SendMessageW(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(id)));
}

std::wstring TestSetupDialog::Cell(int item, int column) const {
    return fw::CListViewCtrl(GetDlgItem(IDC_CONNECTION_LIST)).GetItemText(item, column);
}

int TestSetupDialog::Count() const { return fw::CListViewCtrl(GetDlgItem(IDC_CONNECTION_LIST)).GetItemCount(); }

int TestSetupDialog::Selected() const {
    return fw::CListViewCtrl(GetDlgItem(IDC_CONNECTION_LIST)).GetSelectedIndex();
}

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
