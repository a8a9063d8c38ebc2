#include "setup/CSetupDialog.h"

#include "app/EventLog.h"
#include "app/InstanceWindow.h"
#include "setup/SetupMessages.h"
#include "database/ConnectionCheck.h"
#include "database/ConnectionFiles.h"
#include "framework/LeadingInteger.h"
#include "framework/WideFormat.h"
#include "setup/CSetMessagesDlg.h"
#include "setup/OwnedListItems.h"
#include "setup/SetupResources.h"
#include "setup/TerminalMessages.h"
#include "storage/DataFolders.h"
#include "storage/FileOperations.h"
#include "update/VersionFile.h"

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
constexpr wchar_t kChooseSetupPathPrompt[] = L"Выбор папки с глобальными настройками";
constexpr wchar_t kChooseBackgroundsPrompt[] = L"Выбор папки с фоновыми изображениями";
constexpr wchar_t kChooseUpdatesPrompt[] = L"Выбор папки с обновлениями ПО терминала";
constexpr wchar_t kChooseStatusPrompt[] = L"Выбор папки состояния терминалов";
constexpr wchar_t kBadSetupPath[] =
    L"Путь к глобальным настройкам задан некорректно.\nЗадайте правильный путь или используйте локальные "
    L"настройки терминала.";
constexpr wchar_t kSettingsSetAside[] =
    L"Файл настроек терминала повреждён и не может быть прочитан.\nОн сохранён под именем \"%s\", а настройки "
    L"этой страницы записаны в новый файл.";
constexpr wchar_t kApplicationName[] = L"Ebrodex";
constexpr wchar_t kHelpDocument[] = L"\\Help\\Oriel.Quorum.User.Guide.RU.pdf";

// Enabled exactly while the settings are the terminal's own (no global folder).
constexpr int kLocalSettingsControls[] = {
    IDC_BLOCK_STANDARD,
    IDC_BLOCK_NONE,
    IDC_BLOCK_CUSTOM,
    IDC_BLOCK_MINUTES,
    IDC_BACKGROUNDS_PATH,
    IDC_BROWSE_BACKGROUNDS,
    IDC_CONNECTION_LIST,
    IDC_ADD_DATABASE,
    IDC_REMOVE_DATABASE,
    IDC_MOVE_UP,
    IDC_MOVE_DOWN,
    IDC_USE_LOCAL_UPDATES,
    IDC_USE_LOG_FILE,
    IDC_STATUS_PATH,
    IDC_BROWSE_STATUS_PATH,
    IDC_ALERT_URL,
    // The messages come from the global folder too, and its next adoption would replace
    // whatever the editor stored in the local file.
    IDC_TERMINAL_MESSAGES,
};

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
    OnMessage(WM_SETTINGS_SET_ASIDE, [this](WPARAM, LPARAM) -> LRESULT {
        // Posted before the modal loop first shows the dialog: the box goes in front of it.
        ::ShowWindow(GetSafeHwnd(), SW_SHOW);
        ShowMessageBox(fw::Format(kSettingsSetAside, setAsideName_.c_str()), kApplicationName, MB_OK | MB_ICONWARNING);
        return 0;
    });
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
        OnDestroy();
        return Default();
    });
    BindSettingsPage();
}

// Bound for the dialog's whole life: filling the page in its initialisation raises the
// same notifications, and their handlers write the shown values back.
void CSetupDialog::BindSettingsPage() {
    OnCommand(IDC_USE_SETUP_PATH, BN_CLICKED, [this] { OnUseSetupPath(); });
    OnCommand(IDC_SETUP_PATH, EN_CHANGE, [this] { OnSetupPathChanged(); });
    OnCommand(IDC_BROWSE_SETUP_PATH, BN_CLICKED, [this] { OnBrowseSetupPath(); });
    OnCommand(IDC_BLOCK_STANDARD, BN_CLICKED, [this] { SelectBlockMode(BlockStandard); });
    OnCommand(IDC_BLOCK_NONE, BN_CLICKED, [this] { SelectBlockMode(BlockNone); });
    OnCommand(IDC_BLOCK_CUSTOM, BN_CLICKED, [this] { SelectBlockMode(BlockCustom); });
    OnCommand(IDC_BLOCK_MINUTES, EN_CHANGE, [this] { OnBlockMinutesChanged(); });
    OnCommand(IDC_BACKGROUNDS_PATH, EN_CHANGE, [this] { OnBackgroundsPathChanged(); });
    OnCommand(IDC_BROWSE_BACKGROUNDS, BN_CLICKED, [this] { OnBrowseBackgrounds(); });
    OnCommand(IDC_USE_LOCAL_UPDATES, BN_CLICKED, [this] { OnUseLocalUpdates(); });
    OnCommand(IDC_LOCAL_UPDATES_PATH, EN_CHANGE, [this] { OnLocalUpdatesPathChanged(); });
    OnCommand(IDC_BROWSE_LOCAL_UPDATES, BN_CLICKED, [this] { OnBrowseLocalUpdates(); });
    OnCommand(IDC_USE_LOG_FILE, BN_CLICKED, [this] { OnUseLogFile(); });
    OnCommand(IDC_TERMINAL_MESSAGES, BN_CLICKED, [this] { OnTerminalMessages(); });
    OnCommand(IDC_HELP_DOCUMENT, BN_CLICKED, [this] { OnHelpDocument(); });
    OnCommand(IDC_STATUS_PATH, EN_CHANGE, [this] { OnStatusPathChanged(); });
    OnCommand(IDC_BROWSE_STATUS_PATH, BN_CLICKED, [this] { OnBrowseStatusPath(); });
    OnCommand(IDC_ALERT_URL, EN_CHANGE, [this] { OnAlertUrlChanged(); });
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
    // Only the page an administrator sees takes the file aside: it writes every value
    // anew and says so. The kiosk reads defaults from such a file and writes nothing.
    if (!hiddenHolder_) setAsideName_ = SetAsideUnreadableSettings(DataFolder);
    LoadSettings();
    ShowSettings();
    SelectBlockMode(settings_.blockMode);
    ApplyEnabling();
    if (!setAsideName_.empty()) {
        Log(L"Unreadable settings file kept as %s", setAsideName_.c_str());
        WriteSwitches();
        ::PostMessageW(GetSafeHwnd(), WM_SETTINGS_SET_ASIDE, 0, 0);
    }
}

// The paths and the block period are written back by showing them; the switches are not.
void CSetupDialog::WriteSwitches() const {
    WriteKey(settings_key::kUseSetupPath, SwitchText(settings_.useSetupPath));
    WriteKey(settings_key::kUseLocalUpdates, SwitchText(settings_.useLocalUpdates));
    WriteKey(settings_key::kUseLogFile, SwitchText(settings_.useLogFile));
}

// Each filled edit's change notification writes its value back into the file.
void CSetupDialog::ShowSettings() {
    HWND dialog = GetSafeHwnd();
    const TerminalSettings shown = settings_;
    fw::SetItemText(dialog, IDC_SETUP_PATH, shown.setupPath);
    fw::SetItemText(dialog, IDC_BACKGROUNDS_PATH, shown.backgroundsPath);
    fw::SetItemText(dialog, IDC_LOCAL_UPDATES_PATH, shown.localUpdatesPath);
    fw::EnableItem(dialog, IDC_LOCAL_UPDATES_PATH, shown.useLocalUpdates);
    fw::SetItemChecked(dialog, IDC_USE_LOCAL_UPDATES, shown.useLocalUpdates);
    fw::SetItemText(dialog, IDC_BLOCK_MINUTES, fw::Format(L"%d", shown.blockMinutes));
    fw::SetItemChecked(dialog, IDC_USE_LOG_FILE, shown.useLogFile);
    fw::SetItemChecked(dialog, IDC_USE_SETUP_PATH, shown.useSetupPath);
    fw::SetItemText(dialog, IDC_STATUS_PATH, shown.statusPath);
    fw::SetItemText(dialog, IDC_ALERT_URL, shown.alertUrl);
}

void CSetupDialog::ApplyEnabling() {
    HWND dialog = GetSafeHwnd();
    const bool local = !settings_.useSetupPath;
    for (const int id : kLocalSettingsControls) fw::EnableItem(dialog, id, local);
    fw::EnableItem(dialog, IDC_SETUP_PATH, !local);
    fw::EnableItem(dialog, IDC_BROWSE_SETUP_PATH, !local);
    fw::EnableItem(dialog, IDC_LOCAL_UPDATES_PATH, local && settings_.useLocalUpdates);
    fw::EnableItem(dialog, IDC_BROWSE_LOCAL_UPDATES, local && settings_.useLocalUpdates);
}

void CSetupDialog::WriteKey(const wchar_t* key, const std::wstring& value) const {
    WriteSetting(DataFolder, key, value);  // a failed write is not reported
}

std::wstring CSetupDialog::ItemText(int id) const { return fw::GetItemText(GetSafeHwnd(), id); }
bool CSetupDialog::ItemChecked(int id) const { return fw::IsItemChecked(GetSafeHwnd(), id); }

void CSetupDialog::OnUseSetupPath() {
    settings_.useSetupPath = ItemChecked(IDC_USE_SETUP_PATH);
    WriteKey(settings_key::kUseSetupPath, SwitchText(settings_.useSetupPath));
    ApplyEnabling();
}

void CSetupDialog::OnSetupPathChanged() {
    settings_.setupPath = ItemText(IDC_SETUP_PATH);
    WriteKey(settings_key::kSetupPath, settings_.setupPath);
}

void CSetupDialog::OnBrowseSetupPath() {
    const std::wstring folder = ChooseSettingsFolder(kChooseSetupPathPrompt);
    if (folder.empty()) return;
    settings_.setupPath = folder;
    // No key written here: setting the text sends EN_CHANGE, and OnSetupPathChanged writes it.
    fw::SetItemText(GetSafeHwnd(), IDC_SETUP_PATH, folder);
}

void CSetupDialog::SelectBlockMode(BlockMode mode) {
    HWND dialog = GetSafeHwnd();
    settings_.blockMode = mode;
    fw::SetItemChecked(dialog, IDC_BLOCK_STANDARD, mode == BlockStandard);
    fw::SetItemChecked(dialog, IDC_BLOCK_NONE, mode == BlockNone);
    fw::SetItemChecked(dialog, IDC_BLOCK_CUSTOM, mode == BlockCustom);
    fw::EnableItem(dialog, IDC_BLOCK_MINUTES, mode == BlockCustom);
    switch (mode) {
        case BlockStandard:
            settings_.blockMinutes = kStandardBlockMinutes;
            WriteKey(settings_key::kUserBlockTime, fw::Format(L"%d", kStandardBlockMinutes));
            break;
        case BlockNone:
            settings_.blockMinutes = 0;
            WriteKey(settings_key::kUserBlockTime, L"0");
            break;
        case BlockCustom: OnBlockMinutesChanged(); break;
    }
}

// The minutes as typed are stored only below a year; a larger value stays in memory.
void CSetupDialog::OnBlockMinutesChanged() {
    const std::wstring text = ItemText(IDC_BLOCK_MINUTES);
    settings_.blockMinutes = fw::LeadingInteger(text);
    if (settings_.blockMinutes >= 0 && settings_.blockMinutes <= kMaxStoredBlockMinutes) {
        WriteKey(settings_key::kUserBlockTime, text);
    }
}

void CSetupDialog::OnBackgroundsPathChanged() {
    settings_.backgroundsPath = ItemText(IDC_BACKGROUNDS_PATH);
    WriteKey(settings_key::kBackgroundsPath, settings_.backgroundsPath);
}

void CSetupDialog::OnBrowseBackgrounds() {
    const std::wstring folder = ChooseSettingsFolder(kChooseBackgroundsPrompt);
    if (folder.empty()) return;
    settings_.backgroundsPath = folder;
    // No key written here: setting the text sends EN_CHANGE, and OnBackgroundsPathChanged writes it.
    fw::SetItemText(GetSafeHwnd(), IDC_BACKGROUNDS_PATH, folder);
}

void CSetupDialog::OnUseLocalUpdates() {
    settings_.useLocalUpdates = ItemChecked(IDC_USE_LOCAL_UPDATES);
    WriteKey(settings_key::kUseLocalUpdates, SwitchText(settings_.useLocalUpdates));
    fw::EnableItem(GetSafeHwnd(), IDC_LOCAL_UPDATES_PATH, settings_.useLocalUpdates);
    fw::EnableItem(GetSafeHwnd(), IDC_BROWSE_LOCAL_UPDATES, settings_.useLocalUpdates);
}

void CSetupDialog::OnLocalUpdatesPathChanged() {
    settings_.localUpdatesPath = ItemText(IDC_LOCAL_UPDATES_PATH);
    WriteKey(settings_key::kLocalUpdatesPath, settings_.localUpdatesPath);
}

// "UseLocalUpdates" is not written here: the button is enabled only while the box is on.
void CSetupDialog::OnBrowseLocalUpdates() {
    const std::wstring folder = ChooseSettingsFolder(kChooseUpdatesPrompt);
    if (folder.empty()) return;
    settings_.localUpdatesPath = folder;
    settings_.useLocalUpdates = true;
    fw::SetItemText(GetSafeHwnd(), IDC_LOCAL_UPDATES_PATH, folder);
    fw::SetItemChecked(GetSafeHwnd(), IDC_USE_LOCAL_UPDATES, true);
}

void CSetupDialog::OnUseLogFile() {
    settings_.useLogFile = ItemChecked(IDC_USE_LOG_FILE);
    WriteKey(settings_key::kUseLogFile, SwitchText(settings_.useLogFile));
}

// The site's two settings are written when they change: filling the page writes nothing.
void CSetupDialog::OnStatusPathChanged() {
    const std::wstring text = ItemText(IDC_STATUS_PATH);
    if (text == settings_.statusPath) return;
    settings_.statusPath = text;
    WriteKey(settings_key::kStatusPath, text);
}

void CSetupDialog::OnBrowseStatusPath() {
    const std::wstring folder = ChooseSettingsFolder(kChooseStatusPrompt);
    if (!folder.empty()) fw::SetItemText(GetSafeHwnd(), IDC_STATUS_PATH, folder);  // its change handler writes it
}

// Stored as typed: the terminal sends to https addresses only and logs any other.
void CSetupDialog::OnAlertUrlChanged() {
    const std::wstring text = ItemText(IDC_ALERT_URL);
    if (text == settings_.alertUrl) return;
    settings_.alertUrl = text;
    WriteKey(settings_key::kAlertUrl, text);
}

void CSetupDialog::OnTerminalMessages() {
    CSetMessagesDlg editor;
    editor.Texts() = {settings_.messageIdle, settings_.messageResultGood, settings_.messageResultBad};
    if (editor.DoModal(GetSafeHwnd()) != IDOK) return;
    const std::vector<std::wstring>& texts = editor.Texts();
    if (texts.size() != kTerminalMessageCount) return;
    settings_.messageIdle = texts[::MessageIdle];
    settings_.messageResultGood = texts[::MessageResultGood];
    settings_.messageResultBad = texts[::MessageResultBad];
    settings_.SaveMessages(DataFolder);
}

// A missing document or viewer is not reported.
void CSetupDialog::OnHelpDocument() {
    const std::wstring document = ModuleFolder + kHelpDocument;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetSafeHwnd();
    info.lpVerb = L"open";
    info.lpFile = document.c_str();
    info.lpDirectory = ModuleFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    ::ShellExecuteExW(&info);
}

void CSetupDialog::OnCancel() {
    settings_.useSetupPath = ItemChecked(IDC_USE_SETUP_PATH);
    if (settings_.useSetupPath && !SyncGlobalSettings()) {
        // A try that failed half way may have copied the global connection files: the
        // list follows them, so that its checks copy the card index of the database each
        // connection file now names.
        LoadConnections();
        ShowMessageBox(kBadSetupPath, kApplicationName, MB_OK | MB_ICONWARNING);
        return;
    }
    EndDialog(IDCANCEL);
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
        if (record && SameConnectionPath(record->path, path)) return record;
    }
    return nullptr;
}

std::wstring CSetupDialog::ChooseDatabaseFolder() { return BrowseForFolder(kChooseDatabasePrompt, GetSafeHwnd()); }

std::wstring CSetupDialog::ChooseSettingsFolder(const wchar_t* prompt) {
    return BrowseForFolder(prompt, GetSafeHwnd());
}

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
