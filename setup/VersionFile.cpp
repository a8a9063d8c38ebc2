#include "setup/VersionFile.h"

#include "framework/Win32.h"

namespace {
constexpr DWORD kValueBuffer = 260;
}  // namespace

// The wide reader takes the path as it is, so a program folder whose name the ANSI code
// page cannot spell still finds its file; the file's text is read in the ANSI code page.
std::wstring ReadBuild(const std::wstring& versionFile) {
    wchar_t value[kValueBuffer] = {};
    const DWORD length =
        ::GetPrivateProfileStringW(L"Product", L"Build", L"", value, kValueBuffer, versionFile.c_str());
    return std::wstring(value, length < kValueBuffer ? length : 0);
}
