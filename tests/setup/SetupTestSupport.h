#pragma once
// Shared by the setup tests: a data folder and program folder of the test's own, profile
// files, and a setup dialog whose folder choice and message boxes are answered by the test.
#include "setup/CSetupDialog.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using Keys = std::vector<std::pair<std::wstring, std::wstring>>;

void WriteProfile(const std::wstring& path, const Keys& keys, bool scrambled = true);
// A key's value, or "<missing>".
std::wstring ValueIn(const std::wstring& path, const std::wstring& key);

// Points DataFolder and ModuleFolder at fresh folders for the test's life.
class TestFolders {
public:
    TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;
    ~TestFolders();
    const std::wstring& data() const { return data_; }
    const std::wstring& module() const { return module_; }
    const std::wstring& scratch() const { return scratch_; }
    // A connection file "\<id>.profile" with the database folder.
    void AddConnectionFile(const std::wstring& id, const std::wstring& path) const;
    void WriteList(const Keys& keys) const;
    std::wstring ListFile() const { return data_ + L"\\connection.profile"; }

private:
    std::wstring savedData_;
    std::wstring savedModule_;
    std::wstring data_;
    std::wstring module_;
    std::wstring scratch_;
};

class TestSetupDialog : public CSetupDialog {
public:
    struct Box {
        std::wstring text;
        std::wstring caption;
        UINT type;
    };
    std::wstring folderChoice;
    int answer = IDYES;
    std::vector<Box> boxes;
    int folderDialogs = 0;
    // The settings folders chosen next, and the prompts the dialog asked them with.
    std::wstring settingsFolderChoice;
    std::vector<std::wstring> settingsFolderPrompts;

    using CSetupDialog::LoadConnections;
    using CSetupDialog::SaveConnections;

    HWND Hwnd() const { return GetSafeHwnd(); }
    // As a user's click: the button (check box, radio button) gets BM_CLICK and sends
    // its own notification; false when the control is disabled.
    bool Click(int id) const;
    // Types a text into an edit (its change notification follows).
    void Type(int id, const std::wstring& text) const;
    std::wstring Text(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const;
    std::wstring Cell(int item, int column) const;
    int Count() const;
    int Selected() const;
    std::vector<std::wstring> Names() const;

protected:
    std::wstring ChooseDatabaseFolder() override {
        ++folderDialogs;
        return folderChoice;
    }
    std::wstring ChooseSettingsFolder(const wchar_t* prompt) override {
        settingsFolderPrompts.emplace_back(prompt);
        return settingsFolderChoice;
    }
    int ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) override {
        boxes.push_back({text, caption, type});
        return answer;
    }
};

// Dispatches this thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// Steps run inside the next message loop of this thread (a modal dialog's), one at a
// time from a thread timer: each is tried on every tick until it returns true. Gives up
// after timeoutMs (the steps left are not run).
class LoopSteps {
public:
    using Step = std::function<bool()>;
    LoopSteps(std::vector<Step> steps, DWORD timeoutMs = 20000);
    LoopSteps(const LoopSteps&) = delete;
    LoopSteps& operator=(const LoopSteps&) = delete;
    ~LoopSteps();
    bool AllDone() const { return next_ >= steps_.size(); }

private:
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD);
    std::vector<Step> steps_;
    size_t next_ = 0;
    ULONGLONG deadline_;
    UINT_PTR timer_ = 0;
};

// This thread's top-level windows.
std::vector<HWND> ThreadWindows();
// This thread's visible dialog with the caption, or nullptr.
HWND FindThreadDialog(const std::wstring& caption);
// A user's click on a control of any dialog of this thread (BM_CLICK, sent).
bool ClickItem(HWND dialog, int id);
