#pragma once
// The D2XX driver's calling interface as its programmer's guide documents it.
// Declared here because the terminal binds the driver at run time and never
// links against it.
#include "framework/Win32.h"

namespace d2xx {

using FT_HANDLE = void*;
using FT_STATUS = ULONG;

inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;

inline constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
inline constexpr ULONG FT_PURGE_RX = 1;
inline constexpr ULONG FT_PURGE_TX = 2;
inline constexpr DWORD FT_FLAGS_OPENED = 1;

// Buffer sizes FT_GetDeviceInfoDetail fills (NUL included).
inline constexpr size_t SerialNumberSize = 16;
inline constexpr size_t DescriptionSize = 64;

using PFN_FT_OpenEx = FT_STATUS(WINAPI*)(PVOID arg, DWORD flags, FT_HANDLE* handle);
using PFN_FT_Close = FT_STATUS(WINAPI*)(FT_HANDLE handle);
using PFN_FT_ResetPort = FT_STATUS(WINAPI*)(FT_HANDLE handle);
using PFN_FT_Purge = FT_STATUS(WINAPI*)(FT_HANDLE handle, ULONG mask);
using PFN_FT_SetBaudRate = FT_STATUS(WINAPI*)(FT_HANDLE handle, ULONG baudRate);
using PFN_FT_SetTimeouts = FT_STATUS(WINAPI*)(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout);
using PFN_FT_GetQueueStatus = FT_STATUS(WINAPI*)(FT_HANDLE handle, DWORD* rxBytes);
using PFN_FT_Read = FT_STATUS(WINAPI*)(FT_HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read);
using PFN_FT_CreateDeviceInfoList = FT_STATUS(WINAPI*)(LPDWORD numDevs);
using PFN_FT_GetDeviceInfoDetail = FT_STATUS(WINAPI*)(DWORD index, LPDWORD flags, LPDWORD type, LPDWORD id,
                                                      LPDWORD locId, LPVOID serialNumber, LPVOID description,
                                                      FT_HANDLE* handle);

}  // namespace d2xx
