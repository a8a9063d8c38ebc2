#include "devices/CCardReader.h"

#include "devices/CardText.h"
#include "framework/WideFormat.h"

#include <vector>

using namespace d2xx;

CCardReader::~CCardReader() { Close(); }

int CCardReader::Open(const std::string& serialNumber, DWORD budgetMs) {
    if (driver_.LoadDriver() != S_OK) return ResultNoDriver;
    Close();
    if (!TryOpen(serialNumber, budgetMs)) return ResultFailed;
    if (!Configure()) {
        Close();
        return ResultFailed;
    }
    return ResultOk;
}

bool CCardReader::TryOpen(const std::string& serialNumber, DWORD budgetMs) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < budgetMs) {
        FT_HANDLE handle = nullptr;
        if (driver_.FtOpenEx(serialNumber.c_str(), &handle) == FT_OK) {
            device_ = handle;
            return true;
        }
        ::Sleep(10);
    }
    device_ = nullptr;
    return false;
}

bool CCardReader::Configure() {
    return driver_.FtResetPort(device_) == FT_OK && driver_.FtPurge(device_, FT_PURGE_RX | FT_PURGE_TX) == FT_OK &&
           driver_.FtSetBaudRate(device_, 9600) == FT_OK && driver_.FtSetTimeouts(device_, 100, 200) == FT_OK;
}

void CCardReader::Close() {
    if (device_) driver_.FtClose(device_);
    device_ = nullptr;
}

int CCardReader::ReadCard(std::uint64_t& cardIdOut, std::wstring* rawText) {
    if (!IsOpen()) return ResultNotOpen;
    DWORD waiting = 0;
    if (driver_.FtGetQueueStatus(device_, &waiting) != FT_OK) return ResultFailed;
    cardIdOut = 0;
    // An unterminated line that the last poll held back is taken as complete
    // once a poll finds nothing new: some readers send no line ending at all.
    if (waiting == 0 && !tailHeld_) return ResultOk;
    const std::size_t before = text_.size();
    if (waiting > 0 && !ReadWaiting(waiting)) return ResultFailed;
    const bool grew = text_.size() != before;
    if (rawText) *rawText = fw::FromCodePage(text_, CP_ACP);
    cardIdOut = TakeCard(grew || !tailHeld_);
    return ResultOk;
}

bool CCardReader::ReadWaiting(DWORD count) {
    std::vector<char> buffer(count);
    DWORD read = 0;
    if (driver_.FtRead(device_, buffer.data(), count, &read) != FT_OK) return false;
    const std::string_view chunk(buffer.data(), read);
    text_.append(chunk.substr(0, chunk.find('\0')));
    return true;
}

std::uint64_t CCardReader::TakeCard(bool holdUnterminated) {
    const CardTextScan scan = ScanCardText(text_, holdUnterminated);
    tailHeld_ = scan.heldBack > 0;
    if (scan.cardId != 0) text_.erase(0, scan.consumed);
    BoundCardText(text_, TextLimit);
    return scan.cardId;
}

std::wstring CCardReader::FormatCardHex(std::uint64_t id) {
    return fw::Format(L"%.16I64X", static_cast<unsigned long long>(id));
}

std::wstring CCardReader::FormatCardPair(std::uint64_t id) {
    return fw::Format(L"%.3u,%.5u", static_cast<unsigned>((id >> 16) & 0xFF), static_cast<unsigned>(id & 0xFFFF));
}
