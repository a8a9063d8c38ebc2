#include "update/InstallerScript.h"

#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/FileWriting.h"

#include <cwchar>

namespace {

constexpr wchar_t kScriptName[] = L"\\autoinstall.cmd";

// The installer is run directly, not with "call": a batch file waits for a program it
// runs either way, and the direct form's ERRORLEVEL is the program's exit code.
// "/S" keeps the installer's own checks from asking anything (a damaged installer would
// otherwise wait for a click that never comes); "/D=" goes last and unquoted, as the
// installer wants it. Whatever way the installer ends other than success, and when it
// cannot even start, the script starts the terminal again from its folder with the code.
constexpr wchar_t kScriptFormat[] =
    L"@echo off\r\n"
    L"\"%s\" /S /SILENT /LANG=%s /D=%s\r\n"
    L"if %%ERRORLEVEL%% NEQ 0 start \"\" \"%s\\Ebrodex.exe\" /updatefailed %%ERRORLEVEL%%\r\n"
    L"timeout /T 1\r\n"
    L"del /s %s\\autoinstall.*\r\n";

bool HasControlCharacter(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

bool HasAnyOf(const std::wstring& text, const wchar_t* characters) {
    return text.find_first_of(characters) != std::wstring::npos;
}

std::optional<std::string> Encode(const std::wstring& text) { return ToCodePageExactly(text, ScriptCodePage()); }

// Windows opens these names as devices in every folder, with any extension: the part
// before the first dot, trailing spaces dropped, in any case.
bool IsDeviceName(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (::_wcsicmp(stem.c_str(), device) == 0) return true;
    }
    if (stem.size() != 4) return false;
    const std::wstring port = stem.substr(0, 3);
    const bool numbered = ::_wcsicmp(port.c_str(), L"COM") == 0 || ::_wcsicmp(port.c_str(), L"LPT") == 0;
    const wchar_t digit = stem[3];
    return numbered &&
           ((digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3');
}

}  // namespace

bool IsPlainInstallerName(const std::wstring& name) {
    if (name.empty() || HasControlCharacter(name) || HasAnyOf(name, L"\\/:\"&|<>^%!")) return false;
    // Windows drops a trailing dot or space when it opens a file: the name checked and the
    // name run would be two files.
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !IsDeviceName(name);
}

bool IsSafeQuotedFolder(const std::wstring& folder) {
    return !folder.empty() && !HasControlCharacter(folder) && !HasAnyOf(folder, L"\"%^");
}

bool IsSafeUnquotedFolder(const std::wstring& folder) {
    return !folder.empty() && !HasControlCharacter(folder) && !HasAnyOf(folder, L" ,;=&|<>^%\"");
}

bool IsSafeInstallFolder(const std::wstring& folder) {
    return !folder.empty() && !HasControlCharacter(folder) && !HasAnyOf(folder, L"\"%^&|<>!");
}

std::optional<std::string> InstallerScript(const std::wstring& installer, const std::wstring& language,
                                           const std::wstring& workFolder, const std::wstring& programFolder) {
    if (!IsSafeQuotedFolder(installer) || !IsSafeUnquotedFolder(workFolder) || !IsSafeInstallFolder(programFolder) ||
        !IsSafeUnquotedFolder(language))
        return std::nullopt;
    return Encode(fw::Format(kScriptFormat, installer.c_str(), language.c_str(), programFolder.c_str(),
                             programFolder.c_str(), workFolder.c_str()));
}

std::optional<std::string> ToCodePageExactly(const std::wstring& text, unsigned codePage) {
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    // UTF-8 spells everything and refuses the flags and the default-character question.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = utf8 ? nullptr : &usedDefault;
    const int size = ::WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, askDefault);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string out(size, '\0');
    if (::WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), size, nullptr, askDefault) != size ||
        usedDefault)
        return std::nullopt;
    return out;
}

unsigned ScriptCodePage() { return ::GetOEMCP(); }

bool WriteInstallerScript(const std::string& script, const std::wstring& scriptFolder) {
    return WriteNewFile(scriptFolder + kScriptName, script.data(), script.size());
}

bool StartRestarter(const std::wstring& programFolder, const std::wstring& scriptFolder) {
    const std::wstring program = programFolder + L"\\Restarter.exe";
    const std::wstring parameters =
        fw::Format(L"/exec %s%s /proc %u", scriptFolder.c_str(), kScriptName, ::GetCurrentProcessId());
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // No error box on a kiosk; and the start must be complete before this process ends.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = programFolder.c_str();
    info.nShow = SW_HIDE;
    return ::ShellExecuteExW(&info) != FALSE;
}
