#include "update/VersionFile.h"

#include "framework/Win32.h"

namespace {

constexpr DWORD kValueBuffer = 260;

// The wide reader takes the path as it is, so a program folder whose name the ANSI code
// page cannot spell still finds its file; the file's text is read in the ANSI code page.
std::wstring ReadProductValue(const std::wstring& versionFile, const wchar_t* key) {
    wchar_t value[kValueBuffer] = {};
    const DWORD length = ::GetPrivateProfileStringW(L"Product", key, L"", value, kValueBuffer, versionFile.c_str());
    return std::wstring(value, length < kValueBuffer ? length : 0);
}

}  // namespace

std::wstring ReadBuild(const std::wstring& versionFile) { return ReadProductValue(versionFile, L"Build"); }

std::wstring ReadLink(const std::wstring& versionFile) { return ReadProductValue(versionFile, L"Link"); }
