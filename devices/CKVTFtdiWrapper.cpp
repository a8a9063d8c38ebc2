#include "devices/CKVTFtdiWrapper.h"

using namespace d2xx;

const std::array<const char*, CKVTFtdiWrapper::FunctionCount> CKVTFtdiWrapper::FunctionNames = {
    "FT_W32_CreateFile",
    "FT_W32_CloseHandle",
    "FT_SetLatencyTimer",
    "FT_W32_SetupComm",
    "FT_W32_SetCommMask",
    "FT_W32_PurgeComm",
    "FT_W32_SetCommTimeouts",
    "FT_W32_GetCommState",
    "FT_W32_SetCommState",
    "FT_W32_EscapeCommFunction",
    "FT_W32_WriteFile",
    "FT_W32_GetLastError",
    "FT_W32_GetOverlappedResult",
    "FT_CreateDeviceInfoList",
    "FT_W32_ClearCommError",
    "FT_GetDeviceInfoDetail",
    "FT_W32_ReadFile",
    "FT_W32_WaitCommEvent",
    "FT_GetDeviceInfo",
    "FT_OpenEx",
    "FT_Close",
    "FT_Read",
    "FT_Write",
    "FT_GetQueueStatus",
    "FT_SetBaudRate",
    "FT_Purge",
    "FT_SetDataCharacteristics",
    "FT_SetTimeouts",
    "FT_SetFlowControl",
    "FT_ClrDtr",
    "FT_ClrRts",
    "FT_ResetPort",
    "FT_EE_Read",
    "FT_EE_Program",
    "FT_EE_UASize",
    "FT_EE_UARead",
    "FT_EE_UAWrite",
    "FT_CyclePort",
};

HRESULT CKVTFtdiWrapper::LoadDriver() {
    if (IsLoaded()) return S_OK;
    fw::UniqueLibrary library(::LoadLibraryW(L"ftd2xx.dll"));
    if (!library) return E_FAIL;
    for (std::size_t i = 0; i < FunctionCount; ++i) table_[i] = ::GetProcAddress(library.get(), FunctionNames[i]);
    if (!HasCalledFunctions()) {
        // A library that cannot serve every call the terminal makes counts as absent.
        table_.fill(nullptr);
        return E_FAIL;
    }
    library_ = std::move(library);
    return S_OK;
}

bool CKVTFtdiWrapper::HasCalledFunctions() const {
    for (const Function f : {OpenEx, Close, ResetPort, Purge, SetBaudRate, SetTimeouts, GetQueueStatus, Read})
        if (!Has(f)) return false;
    return true;
}

template <typename Fn>
Fn CKVTFtdiWrapper::Entry(Function f) const {
    // FARPROC is a generic function pointer: pass through void(*)() to keep the cast explicit.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(table_[f]));
}

FT_STATUS CKVTFtdiWrapper::FtOpenEx(const char* serialNumber, FT_HANDLE* handle) const {
    if (!Has(OpenEx)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_OpenEx>(OpenEx)(const_cast<char*>(serialNumber), FT_OPEN_BY_SERIAL_NUMBER, handle);
}

FT_STATUS CKVTFtdiWrapper::FtClose(FT_HANDLE handle) const {
    if (!Has(Close)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_Close>(Close)(handle);
}

FT_STATUS CKVTFtdiWrapper::FtResetPort(FT_HANDLE handle) const {
    if (!Has(ResetPort)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_ResetPort>(ResetPort)(handle);
}

FT_STATUS CKVTFtdiWrapper::FtPurge(FT_HANDLE handle, ULONG mask) const {
    if (!Has(Purge)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_Purge>(Purge)(handle, mask);
}

FT_STATUS CKVTFtdiWrapper::FtSetBaudRate(FT_HANDLE handle, ULONG baudRate) const {
    if (!Has(SetBaudRate)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_SetBaudRate>(SetBaudRate)(handle, baudRate);
}

FT_STATUS CKVTFtdiWrapper::FtSetTimeouts(FT_HANDLE handle, ULONG readMs, ULONG writeMs) const {
    if (!Has(SetTimeouts)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_SetTimeouts>(SetTimeouts)(handle, readMs, writeMs);
}

FT_STATUS CKVTFtdiWrapper::FtGetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) const {
    if (!Has(GetQueueStatus)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_GetQueueStatus>(GetQueueStatus)(handle, rxBytes);
}

FT_STATUS CKVTFtdiWrapper::FtRead(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) const {
    if (!Has(Read)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_Read>(Read)(handle, buffer, toRead, read);
}

FT_STATUS CKVTFtdiWrapper::FtCreateDeviceInfoList(DWORD* count) const {
    if (!Has(CreateDeviceInfoList)) return FT_NOT_SUPPORTED;
    return Entry<PFN_FT_CreateDeviceInfoList>(CreateDeviceInfoList)(count);
}

FT_STATUS CKVTFtdiWrapper::FtGetDeviceInfoDetail(DWORD index, DWORD* flags, char* serialNumber,
                                                 char* description) const {
    if (!Has(GetDeviceInfoDetail)) return FT_NOT_SUPPORTED;
    DWORD type = 0, id = 0, locId = 0;
    FT_HANDLE handle = nullptr;
    return Entry<PFN_FT_GetDeviceInfoDetail>(GetDeviceInfoDetail)(index, flags, &type, &id, &locId, serialNumber,
                                                                  description, &handle);
}
