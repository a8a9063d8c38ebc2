#include "tests/devices/DevMgrSimRegistration.h"

#include "tests/support/TestProcess.h"

namespace testing_support {

namespace {

constexpr wchar_t ClassKey[] = L"CLSID\\{01E4EF73-5600-4865-970B-A0D1B5FC2135}";

bool RunRegsvr32(const std::wstring& dll, bool unregister) {
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    std::vector<std::wstring> args = {L"/s"};
    if (unregister) args.push_back(L"/u");
    args.push_back(dll);
    TestProcess regsvr32;
    return regsvr32.Start(std::wstring(system) + L"\\regsvr32.exe", args) && regsvr32.WaitForExit(60000) &&
           regsvr32.ExitCode() == 0;
}

}  // namespace

bool RegisterDevMgrSim(const std::wstring& dll) { return RunRegsvr32(dll, false); }

bool UnregisterDevMgrSim(const std::wstring& dll) { return RunRegsvr32(dll, true); }

bool RegisterMissingDevMgr() {
    const std::wstring server = std::wstring(ClassKey) + L"\\InprocServer32";
    const std::wstring missing = L"C:\\Program Files\\Missing\\devmgr-missing.dll";
    const std::wstring model = L"Apartment";
    auto set = [&](const wchar_t* name, const std::wstring& value) {
        return ::RegSetKeyValueW(HKEY_CLASSES_ROOT, server.c_str(), name, REG_SZ, value.c_str(),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    };
    return set(nullptr, missing) && set(L"ThreadingModel", model);
}

}  // namespace testing_support
