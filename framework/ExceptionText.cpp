#include "framework/ExceptionText.h"

#include "framework/WideFormat.h"

namespace fw {

namespace {

std::wstring ModuleFileName(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::wstring full(path, length);
    const size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

}  // namespace

std::wstring DescribeException(const EXCEPTION_RECORD& record) {
    const auto address = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
    const std::wstring code = Format(L"exception 0x%08lX", record.ExceptionCode);
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (::GetModuleHandleExW(flags, static_cast<LPCWSTR>(record.ExceptionAddress), &module)) {
        const std::wstring name = ModuleFileName(module);
        if (!name.empty()) {
            const ULONG_PTR offset = address - reinterpret_cast<ULONG_PTR>(module);
            return code + L" at " + name + Format(L"+0x%IX", offset);
        }
    }
    return code + Format(L" at 0x%0*IX", static_cast<int>(2 * sizeof(ULONG_PTR)), address);
}

}  // namespace fw
