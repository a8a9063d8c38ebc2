// The installer under Wine, in a prefix of its own made fresh for this run: a silent
// first install and the terminal it starts, an update from one installed version to the
// next through the network update folder, a file in use during an update, the uninstall.
// The tests build on each other and run in the order written.
#include "framework/Controls.h"
#include "storage/CKVTKeyFile.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <shlobj.h>

using namespace testing_support;

namespace {

const std::wstring kInstallFolder = L"C:\\Korvath\\Ebrodex";
const std::wstring kUpdateFolder = L"U:\\updates";  // a mapped network drive
const std::wstring kSetupCaption = L"Терминал Контроля Наличия Алкоголя - Настройка";
const std::wstring kGuide = L"Help\\Oriel.Quorum.User.Guide.RU.pdf";
const std::vector<std::wstring> kProgramFiles = {L"Ebrodex.exe",
                                                 L"Restarter.exe",
                                                 L"EbrodexIndexer.exe",
                                                 L"EbrodexReport.exe",
                                                 L"gfx\\background1.jpg",
                                                 L"gfx\\background2.jpg",
                                                 L"gfx\\background3.jpg",
                                                 kGuide,
                                                 L"Version",
                                                 L"Uninstall.exe"};

std::wstring FileVersion(const std::wstring& exe) {
    DWORD unused = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &unused);
    if (size == 0) return {};
    std::vector<char> data(size);
    if (!::GetFileVersionInfoW(exe.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) return {};
    return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(info->dwFileVersionLS));
}

std::string VersionFile(const std::wstring& version) {
    return "[Product]\r\nBuild=" + WideToUtf8(version) + "\r\nLink=\r\n";
}

std::wstring RegistryText(HKEY root, const std::wstring& key, const std::wstring& name) {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value);
    if (::RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

std::wstring CommonPrograms() {
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_CommonPrograms, 0, nullptr, &folder))) path = folder;
    ::CoTaskMemFree(folder);
    return path;
}

// The terminal the installer started: its first visible top-level window whose caption
// starts with `caption`, with the process behind it.
struct RunningTerminal {
    HWND window = nullptr;
    fw::UniqueHandle process;
};

RunningTerminal WaitForTerminal(const std::wstring& caption, DWORD timeoutMs) {
    RunningTerminal found;
    found.window = WaitForAnyVisibleWindow(caption, timeoutMs);
    if (found.window) {
        DWORD id = 0;
        ::GetWindowThreadProcessId(found.window, &id);
        found.process.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    }
    return found;
}

// Ends a terminal as a user does (its close command) and waits for its process.
void CloseTerminal(RunningTerminal& terminal) {
    ASSERT_NE(terminal.window, nullptr);
    ::PostMessageW(terminal.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(terminal.process);
    EXPECT_EQ(::WaitForSingleObject(terminal.process.get(), 60000), WAIT_OBJECT_0) << "the terminal did not end";
}

DWORD RunToEnd(const std::wstring& exe, const std::vector<std::wstring>& args, DWORD timeoutMs = 180000) {
    TestProcess process;
    if (!process.Start(exe, args)) return 0xFFFFFFFF;
    if (!process.WaitForExit(timeoutMs)) return 0xFFFFFFFE;
    return process.ExitCode();
}

// The settings an administrator sets for the update road (plain form, which the
// terminal reads as well as its own scrambled one).
void WriteUpdateSettings() {
    const std::wstring folder = DataFolderPath();
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    CKVTKeyFile settings;
    settings.Open(folder + L"\\ebrodex.profile", 1, 0);
    ASSERT_TRUE(settings.SetValue(L"UseLocalUpdates", L"true", CKVTKeyFile::PlainMarker));
    ASSERT_TRUE(settings.SetValue(L"LocalUpdatesPath", kUpdateFolder, CKVTKeyFile::PlainMarker));
    ASSERT_TRUE(settings.SetValue(L"UseLogFile", L"true", CKVTKeyFile::PlainMarker));
    ASSERT_TRUE(settings.Save());
}

TEST(Installer, SilentFirstInstallPlacesTheProgramAndStartsSetupMode) {
    ASSERT_FALSE(FileExists(kInstallFolder + L"\\Ebrodex.exe")) << "the prefix is fresh";
    EXPECT_EQ(RunToEnd(EBX_INSTALLER, {L"/SILENT", L"/LANG=RU"}), 0u);

    for (const auto& file : kProgramFiles) EXPECT_TRUE(FileExists(kInstallFolder + L"\\" + file)) << WideToUtf8(file);
    EXPECT_EQ(ReadFileBytes(kInstallFolder + L"\\Version"), VersionFile(EBX_VERSION));
    EXPECT_EQ(FileVersion(kInstallFolder + L"\\Ebrodex.exe"), EBX_VERSION);
    EXPECT_EQ(FileVersion(kInstallFolder + L"\\Restarter.exe"), EBX_VERSION);
    EXPECT_EQ(ReadFileBytes(kInstallFolder + L"\\" + kGuide), ReadFileBytes(BinFolder() + L"\\" + kGuide));

    // A first install by an administrator (Wine's user is one): for all users.
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Korvath\\Ebrodex", L"InstallFolder"), kInstallFolder);
    const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ebrodex";
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, uninstall, L"DisplayVersion"), EBX_VERSION);
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, uninstall, L"UninstallString"),
              L"\"" + kInstallFolder + L"\\Uninstall.exe\"");
    const std::wstring menu = CommonPrograms() + L"\\Ebrodex";
    EXPECT_TRUE(FileExists(menu + L"\\Ebrodex.lnk"));
    EXPECT_TRUE(FileExists(menu + L"\\Ebrodex - настройка.lnk"));

    // No settings yet: "/install /setup" opens setup mode, which shows the version.
    RunningTerminal setup = WaitForTerminal(kSetupCaption, 60000);
    ASSERT_NE(setup.window, nullptr) << "the installer did not start the terminal in setup mode";
    EXPECT_EQ(fw::GetWindowTextString(setup.window), kSetupCaption + L" (v." + EBX_VERSION + L")");
    CloseTerminal(setup);
}

// Wine has no program for PDF files: a stand-in registered for them records what the
// shell asked it to open.
TEST(Installer, HelpButtonOpensTheInstalledGuide) {
    const std::wstring record = MakeTempFolder(L"ebx-help") + L"\\opened.txt";
    const std::wstring command = L"\"" + BinFolder() + L"\\ArgRecorder.exe\" \"" + record + L"\" \"%1\"";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CLASSES_ROOT, L".pdf", nullptr, REG_SZ, L"EbxTestPdf", 22), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CLASSES_ROOT, L"EbxTestPdf\\shell\\open\\command", nullptr, REG_SZ,
                                command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    TestProcess setup;
    ASSERT_TRUE(setup.Start(kInstallFolder + L"\\Ebrodex.exe", {L"/setup"}, kInstallFolder));
    HWND dialog = setup.WaitForVisibleWindow(nullptr, 60000);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickControl(dialog, 1018));  // "Справка"
    ASSERT_TRUE(WaitForFile(record, 30000)) << "the guide was not opened";
    // The recorder's lines: its start time, then each argument.
    const std::wstring opened = Utf8ToWide(ReadFileBytes(record));
    EXPECT_EQ(opened.substr(opened.find(L'\n') + 1), kInstallFolder + L"\\" + kGuide + L"\n");
    setup.Close(dialog);
    EXPECT_TRUE(setup.WaitForExit(60000));
}

TEST(Installer, UpdateThroughTheNetworkFolderReplacesTheProgramAndRestartsTheKiosk) {
    ASSERT_TRUE(FileExists(kInstallFolder + L"\\Ebrodex.exe")) << "needs the first install";
    WriteUpdateSettings();
    const std::string description = ReadFileBytes(kUpdateFolder + L"\\ebrodex.lanupdate");
    const std::wstring installer =
        std::wstring(EBX_NEXT_INSTALLER).substr(std::wstring(EBX_NEXT_INSTALLER).rfind(L'\\') + 1);
    ASSERT_TRUE(FileExists(kUpdateFolder + L"\\" + installer));

    // The installed terminal finds the update, hands over and ends without a window.
    TestProcess terminal;
    ASSERT_TRUE(terminal.Start(kInstallFolder + L"\\Ebrodex.exe", {}, kInstallFolder));
    ASSERT_TRUE(terminal.WaitForExit(60000)) << "the terminal did not hand over";
    const std::wstring log = kInstallFolder + L"\\Ebrodex.log";
    EXPECT_TRUE(WaitForFileContaining(log, L"Update started successfully, close terminal.", 1000));

    // Restarter runs the script after it, the script the next installer, which starts
    // the kiosk again: settings exist now, so "/install /setup" means runtime mode.
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(kInstallFolder + L"\\Version") == VersionFile(EBX_NEXT_VERSION); },
                          240000, 500))
        << "the update did not install";
    EXPECT_TRUE(WaitForFileContaining(log, L"Terminal started in runtime mode", 120000));
    RunningTerminal kiosk = WaitForTerminal(L"Ebrodex", 60000);
    ASSERT_NE(kiosk.window, nullptr) << "the kiosk is not running after the update";

    EXPECT_EQ(FileVersion(kInstallFolder + L"\\Ebrodex.exe"), EBX_NEXT_VERSION);
    EXPECT_EQ(FileVersion(kInstallFolder + L"\\Restarter.exe"), EBX_NEXT_VERSION);
    // The kiosk's settings holder writes back the keys it shows (scrambled), so the values
    // are compared, not the bytes.
    const auto value = [](const wchar_t* key) {
        CKVTKeyFile file;
        std::wstring text;
        return file.ReadValue(key, text, DataFolderPath() + L"\\ebrodex.profile") ? text : L"<missing>";
    };
    EXPECT_EQ(value(L"UseLocalUpdates"), L"true") << "settings kept";
    EXPECT_EQ(value(L"LocalUpdatesPath"), kUpdateFolder);
    EXPECT_EQ(value(L"UseLogFile"), L"true");
    EXPECT_TRUE(WaitUntil([] { return !FileExists(DataFolderPath() + L"\\autoinstall.cmd"); }, 30000))
        << "the script deletes itself";
    EXPECT_EQ(ReadFileBytes(kUpdateFolder + L"\\ebrodex.lanupdate"), description) << "kept for the other terminals";
    EXPECT_TRUE(FileExists(kUpdateFolder + L"\\" + installer));
    const std::wstring menu = CommonPrograms() + L"\\Ebrodex";
    EXPECT_TRUE(FileExists(menu + L"\\Ebrodex.lnk"));
    CloseTerminal(kiosk);
}

TEST(Installer, UninstallRemovesTheProgramAndKeepsTheDataFolder) {
    ASSERT_TRUE(FileExists(kInstallFolder + L"\\Uninstall.exe"));
    WriteUpdateSettings();
    const std::string settings = ReadFileBytes(DataFolderPath() + L"\\ebrodex.profile");
    const std::wstring log = kInstallFolder + L"\\Ebrodex.log";
    // As a terminal with logging on leaves it.
    if (!FileExists(log)) {
        ASSERT_TRUE(WriteFileBytes(log, "\xFF\xFE"));
    }
    // "_?=" runs the uninstaller in place, so the test can wait for it.
    EXPECT_EQ(RunToEnd(kInstallFolder + L"\\Uninstall.exe", {L"/SILENT", L"_?=" + kInstallFolder}), 0u);
    for (const auto& file : kProgramFiles) {
        if (file != L"Uninstall.exe") {
            EXPECT_FALSE(FileExists(kInstallFolder + L"\\" + file)) << WideToUtf8(file);
        }
    }
    EXPECT_FALSE(FileExists(kInstallFolder + L"\\gfx"));
    EXPECT_FALSE(FileExists(CommonPrograms() + L"\\Ebrodex"));
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ebrodex",
                           L"DisplayName"),
              L"");
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Korvath\\Ebrodex", L"InstallFolder"), L"");
    EXPECT_EQ(ReadFileBytes(DataFolderPath() + L"\\ebrodex.profile"), settings) << "the data folder stays";
    EXPECT_TRUE(FileExists(kInstallFolder + L"\\Ebrodex.log")) << "the work log stays";
}

TEST(Installer, AFileThatStaysInUseFailsTheUpdateAndLeavesTheOldProgramWhole) {
    // Another folder, and no settings: the terminals these installs start open setup mode.
    const std::wstring folder = L"C:\\EbrodexInUse";
    ASSERT_TRUE(WipeFolder(DataFolderPath()));
    EXPECT_EQ(RunToEnd(EBX_INSTALLER, {L"/SILENT", L"/D=" + folder}), 0u);
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Korvath\\Ebrodex", L"InstallFolder"), folder);
    RunningTerminal setup = WaitForTerminal(kSetupCaption, 60000);
    CloseTerminal(setup);
    // Opening the settings page wrote the settings file, with which "/install" would
    // start the kiosk.
    ASSERT_TRUE(WipeFolder(DataFolderPath()));

    TestProcess holder;  // keeps Restarter.exe open without sharing, as a running exe is
    ASSERT_TRUE(holder.Start(BinFolder() + L"\\database_test_holder.exe", {folder + L"\\Restarter.exe"}));
    ASSERT_TRUE(WaitForFile(folder + L"\\Restarter.exe.held", 30000));
    const ULONGLONG started = ::GetTickCount64();
    // An update as the script runs it: no folder given, the remembered one is used.
    const DWORD code = RunToEnd(EBX_NEXT_INSTALLER, {L"/SILENT", L"/LANG=RU"});
    const ULONGLONG waited = ::GetTickCount64() - started;
    EXPECT_NE(code, 0u);
    EXPECT_GE(waited, 8000u) << "the file in use is waited for";
    EXPECT_EQ(FileVersion(folder + L"\\Ebrodex.exe"), EBX_VERSION) << "no new exe beside an old one";
    EXPECT_EQ(ReadFileBytes(folder + L"\\Version"), VersionFile(EBX_VERSION));
    EXPECT_FALSE(FileExists(folder + L"\\Ebrodex.exe.new"));
    holder.Terminate();
    ASSERT_TRUE(holder.WaitForExit(10000));
    ::DeleteFileW((folder + L"\\Restarter.exe.held").c_str());

    // Freed within the wait: the update goes through.
    ASSERT_TRUE(holder.Start(BinFolder() + L"\\database_test_holder.exe", {folder + L"\\Ebrodex.exe"}));
    ASSERT_TRUE(WaitForFile(folder + L"\\Ebrodex.exe.held", 30000));
    TestProcess update;
    ASSERT_TRUE(update.Start(EBX_NEXT_INSTALLER, {L"/SILENT", L"/LANG=RU"}));
    EXPECT_FALSE(update.WaitForExit(2000)) << "waits while the exe is held";
    holder.Terminate();
    ASSERT_TRUE(update.WaitForExit(120000));
    EXPECT_EQ(update.ExitCode(), 0u);
    EXPECT_EQ(FileVersion(folder + L"\\Ebrodex.exe"), EBX_NEXT_VERSION);
    RunningTerminal updated = WaitForTerminal(kSetupCaption + L" (v." + EBX_NEXT_VERSION + L")", 60000);
    CloseTerminal(updated);
}

}  // namespace
