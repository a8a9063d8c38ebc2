// timeout.exe for the tests' Wine prefix, which has none: "timeout /T n" waits n seconds
// (other switches such as /NOBREAK are accepted and ignored), as the installer script
// expects of Windows' own. A negative or missing count returns at once.
#include "framework/Win32.h"

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    long seconds = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (::_wcsicmp(argv[i], L"/T") == 0) seconds = std::wcstol(argv[i + 1], nullptr, 10);
    }
    if (seconds > 0) ::Sleep(static_cast<DWORD>(seconds) * 1000);
    return 0;
}
