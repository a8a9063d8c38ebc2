// The installer under Wine, in a prefix of its own made fresh for this run: a silent
// first install and the terminal it starts, an update from one installed version to the
// next published with EbrodexPublish.exe on the network update folder, a file in use
// during an update, the uninstall, the same update of a copy deployed from the zip, and
// updates of that copy that fail.
// The tests build on each other and run in the order written.
#include "framework/Controls.h"
#include "storage/CKVTKeyFile.h"
#include "tests/app/TerminalLog.h"
#include "tests/support/DialogDriver.h"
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
                                                 L"EbrodexPublish.exe",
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

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &folder))) path = folder;
    ::CoTaskMemFree(folder);
    return path;
}

std::wstring CommonPrograms() { return KnownFolder(FOLDERID_CommonPrograms); }
std::wstring UserPrograms() { return KnownFolder(FOLDERID_Programs); }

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
    ASSERT_TRUE(DialogDriver::ClickLater(dialog, 1018));  // "Справка"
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
    // Published as an administrator does it on Windows, with the installed tool.
    EXPECT_EQ(RunToEnd(kInstallFolder + L"\\EbrodexPublish.exe", {EBX_NEXT_INSTALLER, kUpdateFolder}), 0u);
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
    // Apps shows the version that is installed now.
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ebrodex",
                           L"DisplayVersion"),
              EBX_NEXT_VERSION);
    EXPECT_TRUE(
        WaitForFileContaining(log, L"Update to version " + std::wstring(EBX_NEXT_VERSION) + L" installed.", 1000));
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
    // Something of the user's own in a Start-menu folder of the same name stays, with it.
    const std::wstring userMenu = UserPrograms() + L"\\Ebrodex";
    ::SHCreateDirectoryExW(nullptr, userMenu.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(userMenu + L"\\Notes.txt", "mine"));
    // "_?=" runs the uninstaller in place, so the test can wait for it.
    EXPECT_EQ(RunToEnd(kInstallFolder + L"\\Uninstall.exe", {L"/SILENT", L"_?=" + kInstallFolder}), 0u);
    for (const auto& file : kProgramFiles) {
        if (file != L"Uninstall.exe") {
            EXPECT_FALSE(FileExists(kInstallFolder + L"\\" + file)) << WideToUtf8(file);
        }
    }
    EXPECT_FALSE(FileExists(kInstallFolder + L"\\gfx"));
    EXPECT_FALSE(FileExists(CommonPrograms() + L"\\Ebrodex")) << "its shortcuts gone, the empty folder too";
    EXPECT_TRUE(FileExists(userMenu + L"\\Notes.txt")) << "a folder not empty stays";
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
    EXPECT_EQ(code, 4u) << "a file in use";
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

// A terminal deployed from the zip (no installer, no uninstall entry) updates in its own
// folder: the update installs there, not into a second installation.
TEST(Installer, AZipDeploymentUpdatesInItsOwnFolder) {
    const std::wstring zipFolder = L"C:\\Kiosk\\Ebrodex";
    ASSERT_TRUE(FileExists(zipFolder + L"\\Ebrodex.exe")) << "the zip is unpacked there";
    ASSERT_EQ(FileVersion(zipFolder + L"\\Ebrodex.exe"), EBX_VERSION);
    ASSERT_FALSE(FileExists(kInstallFolder + L"\\Ebrodex.exe")) << "uninstalled before";
    WriteUpdateSettings();
    ASSERT_TRUE(FileExists(kUpdateFolder + L"\\ebrodex.lanupdate")) << "published before";
    const std::wstring registered = RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Korvath\\Ebrodex", L"InstallFolder");

    TestProcess terminal;
    ASSERT_TRUE(terminal.Start(zipFolder + L"\\Ebrodex.exe", {}, zipFolder));
    ASSERT_TRUE(terminal.WaitForExit(60000)) << "the terminal did not hand over";
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(zipFolder + L"\\Version") == VersionFile(EBX_NEXT_VERSION); },
                          240000, 500))
        << "the zip copy was not updated";
    RunningTerminal kiosk = WaitForTerminal(L"Ebrodex", 120000);
    ASSERT_NE(kiosk.window, nullptr) << "the kiosk is not running after the update";
    EXPECT_EQ(FileVersion(zipFolder + L"\\Ebrodex.exe"), EBX_NEXT_VERSION);
    EXPECT_TRUE(WaitForFileContaining(zipFolder + L"\\Ebrodex.log", L"Terminal started in runtime mode", 60000));
    EXPECT_FALSE(FileExists(kInstallFolder + L"\\Ebrodex.exe")) << "no second installation";
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Korvath\\Ebrodex", L"InstallFolder"), registered)
        << "a zip copy stays unregistered";
    CloseTerminal(kiosk);
}

// The real installer failing on the update road: a program file held by another program
// (the installer gives up with code 4), one that can be written but not replaced, found
// only after the files before it were replaced (code 3: those are put back), and an
// installer cut short whose digest was published with it (its own integrity check fails,
// and must not wait for a click). Each time the old program stays as it was, byte for
// byte, and the script starts the old terminal again, which says why and does not hand
// the same version over again.
TEST(Installer, AFailedUpdateLeavesTheZipTerminalRunningWithoutASecondHandOver) {
    const std::wstring zipFolder = L"C:\\Kiosk\\Ebrodex";
    const std::wstring log = zipFolder + L"\\Ebrodex.log";
    const std::wstring cut = MakeTempFolder(L"ebx-cut") + L"\\EbrodexSetup-" + EBX_NEXT_VERSION + L".exe";
    ASSERT_TRUE(WriteFileBytes(cut, ReadFileBytes(EBX_NEXT_INSTALLER).substr(0, 1000000)));
    struct Case {
        const char* name;
        std::wstring installer;
        const wchar_t* heldFile;  // empty: none
        const wchar_t* holderMode;
        const wchar_t* reason;
    };
    // Neither held file is needed by the hand-over; the publishing tool comes late in the
    // installer's list of files.
    const Case cases[] = {
        {"file in use", EBX_NEXT_INSTALLER, L"EbrodexIndexer.exe", L"",
         L"a program file stayed in use by another program (code 4)"},
        {"file not replaceable", EBX_NEXT_INSTALLER, L"EbrodexPublish.exe", L"/letwrite",
         L"a program file could not be replaced (code 3)"},
        {"installer cut short", cut, L"", L"", L"the installer is damaged or was aborted (code 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WipeFolder(DataFolderPath()));
        WriteUpdateSettings();
        // The copy reports itself as the older version, so the published one is newer.
        ASSERT_TRUE(WriteFileBytes(zipFolder + L"\\Version", VersionFile(EBX_VERSION)));
        EXPECT_EQ(RunToEnd(zipFolder + L"\\EbrodexPublish.exe", {c.installer, kUpdateFolder}), 0u);
        // The guide stands for a file of the old program that the new one replaces early.
        ASSERT_TRUE(WriteFileBytes(zipFolder + L"\\" + kGuide, "the old guide"));
        std::vector<std::string> before;
        for (const auto& file : kProgramFiles) before.push_back(ReadFileBytes(zipFolder + L"\\" + file));
        TestProcess holder;
        const std::wstring held = zipFolder + L"\\" + c.heldFile;
        const bool holding = *c.heldFile != L'\0';
        if (holding) {
            std::vector<std::wstring> arguments = {held};
            if (*c.holderMode) arguments.push_back(c.holderMode);
            ASSERT_TRUE(holder.Start(BinFolder() + L"\\database_test_holder.exe", arguments));
            ASSERT_TRUE(WaitForFile(held + L".held", 30000));
        }
        TestProcess terminal;
        ASSERT_TRUE(terminal.Start(zipFolder + L"\\Ebrodex.exe", {}, zipFolder));
        ASSERT_TRUE(terminal.WaitForExit(60000)) << "the terminal did not hand over";
        RunningTerminal again = WaitForTerminal(L"Ebrodex", 180000);
        ASSERT_NE(again.window, nullptr) << "the terminal stayed down";
        EXPECT_TRUE(WaitForFileContaining(log, L"Terminal started in runtime mode", 60000));
        const std::vector<std::wstring> lines = terminal_log::Messages(log);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0].rfind(L"Update to version " + std::wstring(EBX_NEXT_VERSION) + L" failed: " + c.reason, 0),
                  0u)
            << WideToUtf8(lines[0]);
        EXPECT_EQ(lines[2].rfind(L"Version " + std::wstring(EBX_NEXT_VERSION) + L" failed to install on ", 0), 0u)
            << WideToUtf8(lines[2]);
        EXPECT_EQ(lines[3], L"New version not found. Continue normal working...") << "no second hand-over";
        EXPECT_EQ(ReadFileBytes(zipFolder + L"\\Version"), VersionFile(EBX_VERSION)) << "the old program stays";
        if (holding) {  // the held file can be read again
            holder.Terminate();
            ASSERT_TRUE(holder.WaitForExit(10000));
            ::DeleteFileW((held + L".held").c_str());
        }
        for (size_t i = 0; i < kProgramFiles.size(); ++i) {
            const std::wstring path = zipFolder + L"\\" + kProgramFiles[i];
            EXPECT_TRUE(ReadFileBytes(path) == before[i])
                << WideToUtf8(kProgramFiles[i]) << " is not the old program's";
            EXPECT_FALSE(FileExists(path + L".new")) << WideToUtf8(kProgramFiles[i]);
            EXPECT_FALSE(FileExists(path + L".old")) << WideToUtf8(kProgramFiles[i]);
        }
        CloseTerminal(again);
        EXPECT_TRUE(WaitUntil([] { return !FileExists(DataFolderPath() + L"\\autoinstall.cmd"); }, 30000));
    }
}

}  // namespace
