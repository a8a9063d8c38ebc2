#pragma once
// The contact-less card reader: an FTDI USB device that sends text lines on
// its own; the terminal takes what has arrived and finds the card lines in it.
#include "devices/CKVTFtdiWrapper.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CCardReader {
public:
    // Result codes of Open and ReadCard.
    static constexpr int ResultOk = 0;
    static constexpr int ResultFailed = 3;
    static constexpr int ResultNoDriver = 6;
    static constexpr int ResultNotOpen = 11;

    // Unconsumed text is kept within this many characters (a reader reports
    // "No card" all day long, and such text is never consumed).
    static constexpr std::size_t TextLimit = 4096;

    CCardReader() = default;
    CCardReader(const CCardReader&) = delete;
    CCardReader& operator=(const CCardReader&) = delete;
    ~CCardReader();

    // Opens the reader with this USB serial number, trying every 10 ms within budgetMs.
    int Open(const std::string& serialNumber, DWORD budgetMs);
    // Takes the waiting text and returns the card ID of its last card line (0: none).
    int ReadCard(std::uint64_t& cardId, std::wstring* rawText = nullptr);
    void Close();
    bool IsOpen() const { return device_ != nullptr; }
    std::size_t PendingTextSize() const { return text_.size(); }

    static std::wstring FormatCardHex(std::uint64_t cardId);
    static std::wstring FormatCardPair(std::uint64_t cardId);

    // The card that started the current employee search: plain fields that the poller
    // writes and the kiosk dialog reads.
    // NOLINTBEGIN(cppcoreguidelines-non-private-member-variables-in-classes)
    std::uint64_t cardId = 0;
    std::wstring cardPairText;
    std::wstring cardHexText;
    // NOLINTEND(cppcoreguidelines-non-private-member-variables-in-classes)

private:
    bool TryOpen(const std::string& serialNumber, DWORD budgetMs);
    bool Configure();
    bool ReadWaiting(DWORD count);
    std::uint64_t TakeCard(bool holdUnterminated);

    std::string text_;
    CKVTFtdiWrapper driver_;
    d2xx::FT_HANDLE device_ = nullptr;
    // The last scan left an unterminated last line for later.
    bool tailHeld_ = false;
};
