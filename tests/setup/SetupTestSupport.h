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

    using CSetupDialog::LoadConnections;
    using CSetupDialog::SaveConnections;

    HWND Hwnd() const { return GetSafeHwnd(); }
    void Click(int id) const;
    std::wstring Cell(int item, int column) const;
    int Count() const;
    int Selected() const;
    std::vector<std::wstring> Names() const;

protected:
    std::wstring ChooseDatabaseFolder() override {
        ++folderDialogs;
        return folderChoice;
    }
    int ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) override {
        boxes.push_back({text, caption, type});
        return answer;
    }
};

// Dispatches this thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs);
