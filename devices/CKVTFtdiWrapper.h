#pragma once
// Run-time binding to the D2XX driver library "ftd2xx.dll": the terminal must
// start and run (without cards) where the driver is not installed.
#include "devices/D2xx.h"
#include "framework/Handles.h"

#include <array>
#include <cstddef>

class CKVTFtdiWrapper {
public:
    // The driver's functions, in lookup order.
    enum Function : std::size_t {
        W32_CreateFile,
        W32_CloseHandle,
        SetLatencyTimer,
        W32_SetupComm,
        W32_SetCommMask,
        W32_PurgeComm,
        W32_SetCommTimeouts,
        W32_GetCommState,
        W32_SetCommState,
        W32_EscapeCommFunction,
        W32_WriteFile,
        W32_GetLastError,
        W32_GetOverlappedResult,
        CreateDeviceInfoList,
        W32_ClearCommError,
        GetDeviceInfoDetail,
        W32_ReadFile,
        W32_WaitCommEvent,
        GetDeviceInfo,
        OpenEx,
        Close,
        Read,
        Write,
        GetQueueStatus,
        SetBaudRate,
        Purge,
        SetDataCharacteristics,
        SetTimeouts,
        SetFlowControl,
        ClrDtr,
        ClrRts,
        ResetPort,
        EE_Read,
        EE_Program,
        EE_UASize,
        EE_UARead,
        EE_UAWrite,
        CyclePort,
        FunctionCount
    };
    static const std::array<const char*, FunctionCount> FunctionNames;

    CKVTFtdiWrapper() = default;
    CKVTFtdiWrapper(const CKVTFtdiWrapper&) = delete;
    CKVTFtdiWrapper& operator=(const CKVTFtdiWrapper&) = delete;

    // S_OK once loaded; E_FAIL when the library is missing or lacks a function
    // the terminal calls (then nothing stays loaded and the next call tries again).
    HRESULT LoadDriver();
    bool IsLoaded() const { return library_.valid(); }
    bool Has(Function f) const { return table_[f] != nullptr; }

    // Calls through the table; a missing entry answers FT_NOT_SUPPORTED instead of crashing.
    d2xx::FT_STATUS FtOpenEx(const char* serialNumber, d2xx::FT_HANDLE* handle) const;
    d2xx::FT_STATUS FtClose(d2xx::FT_HANDLE handle) const;
    d2xx::FT_STATUS FtResetPort(d2xx::FT_HANDLE handle) const;
    d2xx::FT_STATUS FtPurge(d2xx::FT_HANDLE handle, ULONG mask) const;
    d2xx::FT_STATUS FtSetBaudRate(d2xx::FT_HANDLE handle, ULONG baudRate) const;
    d2xx::FT_STATUS FtSetTimeouts(d2xx::FT_HANDLE handle, ULONG readMs, ULONG writeMs) const;
    d2xx::FT_STATUS FtGetQueueStatus(d2xx::FT_HANDLE handle, DWORD* rxBytes) const;
    d2xx::FT_STATUS FtRead(d2xx::FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) const;
    d2xx::FT_STATUS FtCreateDeviceInfoList(DWORD* count) const;
    d2xx::FT_STATUS FtGetDeviceInfoDetail(DWORD index, DWORD* flags, char* serialNumber, char* description) const;

private:
    template <typename Fn>
    Fn Entry(Function f) const;
    bool HasCalledFunctions() const;

    fw::UniqueLibrary library_;
    std::array<FARPROC, FunctionCount> table_{};
};
