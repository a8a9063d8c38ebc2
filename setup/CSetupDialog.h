#pragma once
// The setup dialog: shown modally in setup mode, and kept hidden by the kiosk as the
// holder of the settings and the database connections.
#include "database/CardIndexKeeper.h"
#include "database/ConnectionItem.h"
#include "database/IConnectionList.h"
#include "framework/CDialog.h"
#include "framework/Controls.h"
#include "setup/CSetupUpdateCheck.h"
#include "setup/TerminalSettings.h"

#include <array>
#include <string>

class CSetupDialog : public fw::CDialog, public IConnectionList {
public:
    // Timer 1 re-checks the connections (setup mode), timer 2 starts the update check.
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT_PTR kUpdateCheckTimer = 2;
    static constexpr UINT kRefreshIntervalMs = 3000;

    CSetupDialog();
    ~CSetupDialog() override;

    // Modeless creation for the kiosk: the window is the hidden holder, never shown. It
    // loads the settings and the connection list while it is created.
    bool CreateHidden(HWND parent);
    bool CreateHidden(const wchar_t* templateName, HWND parent);
    bool IsHiddenHolder() const { return hiddenHolder_; }

    // Reads "\ebrodex.profile" (adopting the global settings folder when it is on), then
    // the connection list; true when the settings file could be opened.
    bool LoadSettings();
    // Checks every connection in list order and shows its state; in the hidden holder
    // connected databases' card indexes are loaded here.
    void RefreshStates();
    // At least one connection is Connecting or Connected.
    bool HasAvailableDatabase() const;

    // The connection list in list order, for the employee lookup.
    int ConnectionCount() const override;
    ConnectionItem* ConnectionAt(int position) const override;

    // Settings, as of the last LoadSettings.
    const TerminalSettings& Settings() const { return settings_; }
    int BlockMinutes() const { return settings_.blockMinutes; }
    const std::wstring& BackgroundsPath() const { return settings_.backgroundsPath; }
    const std::wstring& MessageIdle() const { return settings_.messageIdle; }
    const std::wstring& MessageResultGood() const { return settings_.messageResultGood; }
    const std::wstring& MessageResultBad() const { return settings_.messageResultBad; }
    bool SyncGlobalSettings();

    const std::wstring& CaptionSuffix() const { return captionSuffix_; }

protected:
    BOOL OnInitDialog() override;

    // The administrator's choice of a database folder; empty when cancelled.
    virtual std::wstring ChooseDatabaseFolder();
    // The administrator's choice of a settings folder (global settings, backgrounds,
    // updates) under the prompt; empty when cancelled.
    virtual std::wstring ChooseSettingsFolder(const wchar_t* prompt);
    // The dialog's message boxes; returns the button pressed.
    virtual int ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT type);

    void LoadConnections();
    void SaveConnections();
    bool AddConnection(const std::wstring& id);
    void CheckConnection(ConnectionItem& item);
    ConnectionItem* FindConnection(const std::wstring& path) const;

    // Close (also the close box, Esc and Enter): with the global folder on, only after it
    // could be adopted.
    void OnCancel() override;
    void OnOK() override { OnCancel(); }

private:
    void BindSettingsPage();
    void InitConnectionList();
    void InitPage();
    void ShowSettings();
    void ApplyEnabling();
    void WriteSwitches() const;
    void WriteKey(const wchar_t* key, const std::wstring& value) const;
    std::wstring ItemText(int id) const;
    bool ItemChecked(int id) const;

    void OnUseSetupPath();
    void OnSetupPathChanged();
    void OnBrowseSetupPath();
    void SelectBlockMode(BlockMode mode);
    void OnBlockMinutesChanged();
    void OnBackgroundsPathChanged();
    void OnBrowseBackgrounds();
    void OnUseLocalUpdates();
    void OnLocalUpdatesPathChanged();
    void OnBrowseLocalUpdates();
    void OnUseLogFile();
    void OnStatusPathChanged();
    void OnBrowseStatusPath();
    void OnAlertUrlChanged();
    void OnTerminalMessages();
    void OnHelpDocument();
    int AppendItem(std::unique_ptr<ConnectionItem> record);
    int InsertItem(int position, std::unique_ptr<ConnectionItem> record);
    void OnAddDatabase();
    void OnRemoveDatabase();
    void MoveSelected(int step);
    void OnRefreshTimer();
    void OnUpdateCheckTimer();
    LRESULT OnUpdateFound();
    void OnDestroy();

    bool hiddenHolder_ = false;
    std::wstring captionSuffix_;
    // The name the unreadable settings file was given at this opening; empty when none.
    std::wstring setAsideName_;
    std::array<std::wstring, kConnectionStateCount> stateTexts_;
    fw::CListViewCtrl list_;
    TerminalSettings settings_;
    // The hidden holder's loaded card indexes while its list is made anew.
    CardIndexKeeper keptIndexes_;
    // Setup mode's internet update check (timer 2); never run by the hidden holder.
    CSetupUpdateCheck updateCheck_;
};
