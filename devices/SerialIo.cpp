#include "devices/SerialIo.h"

#include "framework/WideFormat.h"

#include <vector>

namespace {

constexpr DWORD kQueueBytes = 256;

bool ApplyLineSettings(HANDLE port) {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!::GetCommState(port, &dcb)) return false;
    // On top of what the driver reports: fields not set here keep the driver's values.
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.fParity = TRUE;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return ::SetCommState(port, &dcb) != FALSE;
}

bool ApplyTimeouts(HANDLE port) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 100;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 100;
    return ::SetCommTimeouts(port, &timeouts) != FALSE;
}

bool ConfigurePort(HANDLE port) {
    ::SetCommMask(port, EV_RXCHAR);  // nothing waits on comm events; some drivers want a mask
    DWORD errors = 0;
    COMSTAT status{};
    return ::SetupComm(port, kQueueBytes, kQueueBytes) &&
           ::PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) &&
           ::ClearCommError(port, &errors, &status) && ApplyLineSettings(port) && ApplyTimeouts(port);
}

// Bytes waiting in the driver's input queue; clears the port's error state on the way.
DWORD ClearErrorsAndCountQueued(HANDLE port) {
    DWORD errors = 0;
    COMSTAT status{};
    return ::ClearCommError(port, &errors, &status) ? status.cbInQue : 0;
}

// Waits for a started overlapped transfer; the bytes it moved, 0 when it failed.
DWORD FinishTransfer(HANDLE port, OVERLAPPED& overlapped) {
    DWORD bytes = 0;
    return ::GetOverlappedResult(port, &overlapped, &bytes, TRUE) ? bytes : 0;
}

}  // namespace

fw::UniqueFile OpenTesterPort(int number) {
    const std::wstring path = fw::Format(L"\\\\.\\COM%d", number);
    fw::UniqueFile port(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr));
    if (port && !ConfigurePort(port.get())) port.reset();
    return port;
}

bool WriteText(HANDLE port, const std::wstring& text) {
    const std::string bytes = fw::ToCodePage(text, CP_ACP);
    fw::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();

    DWORD written = 0;
    if (!::WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &overlapped)) {
        if (::GetLastError() == ERROR_IO_PENDING) {
            written = FinishTransfer(port, overlapped);
        } else {
            ClearErrorsAndCountQueued(port);
            written = 0;
        }
    }
    return written >= bytes.size();
}

std::wstring ReadText(HANDLE port) {
    const DWORD queued = ClearErrorsAndCountQueued(port);
    if (queued == 0) return {};
    fw::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return {};
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();

    std::vector<char> buffer(queued + 1, '\0');
    DWORD received = 0;
    if (!::ReadFile(port, buffer.data(), queued, &received, &overlapped)) {
        if (::GetLastError() == ERROR_IO_PENDING) {
            received = FinishTransfer(port, overlapped);
        } else {
            ClearErrorsAndCountQueued(port);
            received = 0;
        }
    }
    buffer[received] = '\0';
    return fw::FromCodePage(std::string(buffer.data()), CP_ACP);
}
