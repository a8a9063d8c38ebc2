#include "setup/CSetupDialog.h"

#include "app/InstanceWindow.h"
#include "database/ConnectionCheck.h"
#include "database/ConnectionFiles.h"
#include "framework/WideFormat.h"
#include "setup/OwnedListItems.h"
#include "setup/SetupResources.h"
#include "update/VersionFile.h"
#include "storage/DataFolders.h"
#include "storage/FileOperations.h"

#include <commctrl.h>

#include <vector>

namespace {

using Items = OwnedListItems<ConnectionItem>;

constexpr UINT kUpdateCheckDelayMs = 1;
constexpr DWORD kListStyles =
    LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER | LVS_EX_COLUMNSNAPPOINTS;

enum Column : int { ColumnName = 0, ColumnPath = 1, ColumnState = 2 };

constexpr wchar_t kChooseDatabasePrompt[] = L"Укажите расположение базы данных";
constexpr wchar_t kAlreadyConnected[] = L"Эта база данных уже подключена.";
constexpr wchar_t kAddCaption[] = L"Добавление подключения";
constexpr wchar_t kRemoveQuestion[] = L"База данных будет отключена.\nПродолжить ?\n\n";
constexpr wchar_t kRemoveCaption[] = L"Удаление подключения";

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

}  // namespace

CSetupDialog::CSetupDialog() : CDialog(IDD_SETUP_DIALOG) {
    for (int state = 0; state < kConnectionStateCount; ++state) {
        stateTexts_[state] = ConnectionStateText(static_cast<ConnectionState>(state));
    }
    OnCommand(IDC_ADD_DATABASE, BN_CLICKED, [this] { OnAddDatabase(); });
    OnCommand(IDC_REMOVE_DATABASE, BN_CLICKED, [this] { OnRemoveDatabase(); });
    OnCommand(IDC_MOVE_UP, BN_CLICKED, [this] { MoveSelected(-1); });
    OnCommand(IDC_MOVE_DOWN, BN_CLICKED, [this] { MoveSelected(+1); });
    OnNotify(IDC_CONNECTION_LIST, LVN_DELETEITEM, [](NMHDR* header) -> LRESULT {
        Items::FreeDeleted(header);
        return 0;
    });
    // FALSE: the list still sends LVN_DELETEITEM for every item, which frees its record.
    OnNotify(IDC_CONNECTION_LIST, LVN_DELETEALLITEMS, [](NMHDR*) -> LRESULT { return FALSE; });
    OnTimer(kRefreshTimer, [this] { OnRefreshTimer(); });
    OnTimer(kUpdateCheckTimer, [this] { OnUpdateCheckTimer(); });
    OnMessage(WM_UPDATE_FOUND, [this](WPARAM, LPARAM) { return OnUpdateFound(); });
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
        OnDestroy();
        return Default();
    });
}

// The window goes first, while the handlers bound above can still run.
CSetupDialog::~CSetupDialog() { DestroyWindow(); }

bool CSetupDialog::CreateHidden(HWND parent) { return CreateHidden(MAKEINTRESOURCEW(TemplateId()), parent); }

bool CSetupDialog::CreateHidden(const wchar_t* templateName, HWND parent) {
    hiddenHolder_ = true;
    KeepHidden(true);
    if (!CreateFromTemplate(templateName, parent)) return false;
    ::ShowWindow(GetSafeHwnd(), SW_HIDE);
    return true;
}

BOOL CSetupDialog::OnInitDialog() {
    if (!hiddenHolder_) SetInstanceWindow(GetSafeHwnd());
    const std::wstring build = ReadBuild(ModuleFolder + L"\\Version");
    captionSuffix_.clear();
    if (!build.empty()) {
        captionSuffix_ = fw::Format(L" (v.%s)", build.c_str());
        const std::wstring caption = fw::GetWindowTextString(GetSafeHwnd()) + captionSuffix_;
        ::SetWindowTextW(GetSafeHwnd(), caption.c_str());
    }
    InitConnectionList();
    InitPage();
    if (!hiddenHolder_) SetTimer(kUpdateCheckTimer, kUpdateCheckDelayMs);
    return TRUE;
}

void CSetupDialog::InitConnectionList() {
    list_.Attach(GetDlgItem(IDC_CONNECTION_LIST));
    list_.SetExtendedStyle(kListStyles);
    list_.InsertColumn(ColumnName, L"Название", 150);
    list_.InsertColumn(ColumnPath, L"Расположение", 300);
    list_.InsertColumn(ColumnState, L"Состояние", 150);
    list_.SetExplorerTheme();
}

void CSetupDialog::InitPage() {
    list_.DeleteAllItems();
    LoadSettings();
    ShowSettings();
}

void CSetupDialog::ShowSettings() {
    HWND dialog = GetSafeHwnd();
    fw::SetItemText(dialog, IDC_SETUP_PATH, settings_.setupPath);
    fw::SetItemText(dialog, IDC_BACKGROUNDS_PATH, settings_.backgroundsPath);
    fw::SetItemText(dialog, IDC_LOCAL_UPDATES_PATH, settings_.localUpdatesPath);
    fw::SetItemChecked(dialog, IDC_USE_LOCAL_UPDATES, settings_.useLocalUpdates);
    fw::SetItemText(dialog, IDC_BLOCK_MINUTES, fw::Format(L"%d", settings_.blockMinutes));
    fw::SetItemChecked(dialog, IDC_USE_LOG_FILE, settings_.useLogFile);
    fw::SetItemChecked(dialog, IDC_USE_SETUP_PATH, settings_.useSetupPath);
    fw::SetItemChecked(dialog, IDC_BLOCK_STANDARD, settings_.blockMode == BlockStandard);
    fw::SetItemChecked(dialog, IDC_BLOCK_NONE, settings_.blockMode == BlockNone);
    fw::SetItemChecked(dialog, IDC_BLOCK_CUSTOM, settings_.blockMode == BlockCustom);
}

bool CSetupDialog::LoadSettings() {
    const bool opened = settings_.Load(DataFolder);
    LoadConnections();
    return opened;
}

bool CSetupDialog::SyncGlobalSettings() { return settings_.SyncGlobalSettings(DataFolder); }

void CSetupDialog::LoadConnections() {
    // A fresh load replaces the list, so a repeated load never duplicates items. The
    // hidden holder hands each connection's loaded card index on to its new item, and
    // reloads with drawing off: its list is never shown, and the reload before every
    // search costs half as much.
    if (hiddenHolder_) {
        for (int i = 0, count = list_.GetItemCount(); i < count; ++i) {
            if (ConnectionItem* record = Items::Get(list_, i)) keptIndexes_.Keep(*record);
        }
        ::SendMessageW(list_.GetSafeHwnd(), WM_SETREDRAW, FALSE, 0);
    }
    list_.DeleteAllItems();
    for (const auto& id : ReadConnectionList(DataFolder)) AddConnection(id);
    keptIndexes_.Clear();
    if (hiddenHolder_) ::SendMessageW(list_.GetSafeHwnd(), WM_SETREDRAW, TRUE, 0);
    if (list_.GetItemCount() > 0 && !hiddenHolder_) SetTimer(kRefreshTimer, kRefreshIntervalMs);
}

void CSetupDialog::SaveConnections() {
    std::vector<std::wstring> ids;
    for (int i = 0, count = list_.GetItemCount(); i < count; ++i) {
        if (const ConnectionItem* record = Items::Get(list_, i)) ids.push_back(record->id);
    }
    WriteConnectionList(DataFolder, ids);
}

bool CSetupDialog::AddConnection(const std::wstring& id) {
    // The ID names files that are read, copied over and deleted in the data folder.
    if (!IsPlainConnectionId(id)) return false;
    std::wstring path;
    if (!ReadConnectionPath(DataFolder, id, path)) return false;
    auto record = std::make_unique<ConnectionItem>(id, path, DataFolder);
    if (hiddenHolder_) keptIndexes_.HandTo(*record);
    return AppendItem(std::move(record)) >= 0;
}

int CSetupDialog::AppendItem(std::unique_ptr<ConnectionItem> record) {
    return InsertItem(list_.GetItemCount(), std::move(record));
}

int CSetupDialog::InsertItem(int position, std::unique_ptr<ConnectionItem> record) {
    const ConnectionItem* shown = record.get();
    const int item = Items::Insert(list_, position, shown->name, std::move(record));
    if (item < 0) return item;
    list_.SetItemText(item, ColumnPath, shown->path);
    list_.SetItemText(item, ColumnState, stateTexts_[shown->state]);
    return item;
}

void CSetupDialog::CheckConnection(ConnectionItem& item) { ::CheckConnection(item, hiddenHolder_); }

void CSetupDialog::RefreshStates() {
    for (int i = 0, count = list_.GetItemCount(); i < count; ++i) {
        ConnectionItem* record = Items::Get(list_, i);
        if (!record) continue;
        CheckConnection(*record);
        list_.SetItemText(i, ColumnState, stateTexts_[record->state]);
    }
}

bool CSetupDialog::HasAvailableDatabase() const {
    for (int i = 0, count = list_.GetItemCount(); i < count; ++i) {
        const ConnectionItem* record = Items::Get(list_, i);
        if (record && IsAvailable(record->state)) return true;
    }
    return false;
}

int CSetupDialog::ConnectionCount() const { return list_.GetSafeHwnd() ? list_.GetItemCount() : 0; }

ConnectionItem* CSetupDialog::ConnectionAt(int position) const {
    if (position < 0 || position >= ConnectionCount()) return nullptr;
    return Items::Get(list_, position);
}

ConnectionItem* CSetupDialog::FindConnection(const std::wstring& path) const {
    for (int i = 0, count = list_.GetItemCount(); i < count; ++i) {
        ConnectionItem* record = Items::Get(list_, i);
        if (record && SamePathIgnoringCase(record->path, path)) return record;
    }
    return nullptr;
}

std::wstring CSetupDialog::ChooseDatabaseFolder() { return BrowseForFolder(kChooseDatabasePrompt, GetSafeHwnd()); }

int CSetupDialog::ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) {
    return ::MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), type);
}

void CSetupDialog::OnAddDatabase() {
    const std::wstring path = ChooseDatabaseFolder();
    if (path.empty()) return;
    if (FindConnection(path)) {
        ShowMessageBox(kAlreadyConnected, kAddCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::wstring id = NextFreeConnectionId(DataFolder);
    if (id.empty() || !WriteConnectionPath(DataFolder, id, path)) return;
    const int item = AppendItem(std::make_unique<ConnectionItem>(id, path, DataFolder));
    if (item >= 0) list_.SelectItem(item);
    SaveConnections();
    SetTimer(kRefreshTimer, kRefreshIntervalMs);
}

void CSetupDialog::OnRemoveDatabase() {
    const int item = list_.GetSelectedIndex();
    if (item < 0) return;
    const ConnectionItem* record = Items::Get(list_, item);
    if (!record) return;
    if (ShowMessageBox(kRemoveQuestion + record->name, kRemoveCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    DeletePath(DataFolder + L"\\" + record->id + L".profile");
    DeletePath(DataFolder + L"\\" + record->IndexFileName());
    list_.DeleteItem(item);  // frees the record
    SaveConnections();
}

void CSetupDialog::MoveSelected(int step) {
    const int item = list_.GetSelectedIndex();
    if (item < 0) return;
    const int target = item + step;
    if (target < 0 || target >= list_.GetItemCount()) return;
    std::unique_ptr<ConnectionItem> record = Items::Detach(list_, item);
    if (!record) return;
    list_.DeleteItem(item);  // its data is cleared: the record moves, it is not freed
    const int moved = InsertItem(target, std::move(record));
    if (moved >= 0) list_.SelectItem(moved);
    SaveConnections();
}

void CSetupDialog::OnRefreshTimer() {
    KillTimer(kRefreshTimer);
    if (hiddenHolder_) return;
    RefreshStates();
    SetTimer(kRefreshTimer, kRefreshIntervalMs);
}

void CSetupDialog::OnUpdateCheckTimer() {
    KillTimer(kUpdateCheckTimer);
    if (!hiddenHolder_) updateCheck_.Start(GetSafeHwnd());
}

LRESULT CSetupDialog::OnUpdateFound() {
    return updateCheck_.OnUpdateFound([this](const std::wstring& text, const std::wstring& caption, UINT type) {
        return ShowMessageBox(text, caption, type);
    });
}

void CSetupDialog::OnDestroy() {
    KillTimer(kRefreshTimer);
    KillTimer(kUpdateCheckTimer);
    updateCheck_.Stop();
    // Frees every record (and its card index) while the handlers still run.
    list_.DeleteAllItems();
}
