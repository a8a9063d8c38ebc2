#include "update/InstallerScript.h"

#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/FileWriting.h"

namespace {

constexpr wchar_t kScriptName[] = L"\\autoinstall.cmd";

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

}  // namespace

bool IsPlainInstallerName(const std::wstring& name) {
    return !name.empty() && !HasControlCharacter(name) && !HasAnyOf(name, L"\\/:\"&|<>^%!");
}

bool IsSafeQuotedFolder(const std::wstring& folder) {
    return !folder.empty() && !HasControlCharacter(folder) && !HasAnyOf(folder, L"\"%^");
}

bool IsSafeUnquotedFolder(const std::wstring& folder) {
    return !folder.empty() && !HasControlCharacter(folder) && !HasAnyOf(folder, L" ,;=&|<>^%\"");
}

std::optional<std::string> NetworkRoadScript(const std::wstring& updateFolder, const std::wstring& fileName,
                                             const std::wstring& language, const std::wstring& workFolder) {
    if (!IsSafeQuotedFolder(updateFolder) || !IsPlainInstallerName(fileName) || !IsSafeUnquotedFolder(workFolder))
        return std::nullopt;
    const std::wstring installer = updateFolder + L"\\" + fileName;
    return Encode(fw::Format(L"@echo off\r\ncall \"%s\" /SILENT /LANG=%s\r\ntimeout /T 1\r\ndel /s %s\\autoinstall.*\r\n",
                             installer.c_str(), language.c_str(), workFolder.c_str()));
}

std::optional<std::string> InternetRoadScript(const std::wstring& downloadFolder, const std::wstring& language) {
    if (!IsSafeUnquotedFolder(downloadFolder)) return std::nullopt;
    return Encode(fw::Format(
        L"@echo off\r\ncall \"%s\\autoinstall.exe\" /SILENT /LANG=%s\r\ntimeout /T 1\r\ndel /s %s\\autoinstall.*\r\n",
        downloadFolder.c_str(), language.c_str(), downloadFolder.c_str()));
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

bool LaunchInstallerScript(const std::string& script, const std::wstring& scriptFolder,
                           const std::wstring& programFolder) {
    if (!WriteNewFile(scriptFolder + kScriptName, script.data(), script.size())) return false;
    return StartRestarter(programFolder, scriptFolder);
}
