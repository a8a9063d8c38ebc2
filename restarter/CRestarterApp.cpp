#include "restarter/CRestarterApp.h"

#include "restarter/CRestarterDlg.h"

#include <vector>

namespace {

std::vector<std::wstring> CommandLineArguments() {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    if (!argv) return args;
    args.assign(argv, argv + count);
    ::LocalFree(argv);
    return args;
}

}  // namespace

bool CRestarterApp::InitInstance() {
    fw::InitCommonControls();
    CRestarterDlg dialog(ParseRestarterCommandLine(CommandLineArguments()));
    if (dialog.Command().exec.empty()) return false;
    dialog.DoModal();
    return false;
}
