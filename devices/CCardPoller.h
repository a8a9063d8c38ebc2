#pragma once
// The kiosk's dealings with its card reader: the attachment when the device
// manager announces a reader (event 6) and the poll once a second. Decides what
// to log and what the kiosk does next; the kiosk owns the timers and states.
#include "devices/CCardReader.h"

#include <cstdint>
#include <string>
#include <vector>

struct CardPollStep {
    enum class Outcome {
        ReaderLost,  // read failed, reader closed: StateNoRFID when idle; poll no more
        NoCard,      // nothing presented
        Card,        // a card was read
    };
    Outcome outcome = Outcome::NoCard;
    std::vector<std::wstring> logLines;  // to write, in order
    bool startSearch = false;            // the reader's cardId and texts are set: enter StateUserSearch
    bool pollAgain = false;              // set the poll timer again
};

class CCardPoller {
public:
    static constexpr DWORD OpenBudgetMs = 100;
    static constexpr unsigned PollPeriodMs = 1000;

    explicit CCardPoller(CCardReader& reader) : reader_(reader) {}

    // Event 6. True when the reader was opened and answered its first read: the
    // kiosk then starts polling (PollPeriodMs) and checks its devices.
    bool OnDeviceArrived(const std::wstring& serialNumber, const std::wstring& productTag, long flag);

    // One poll. waitingForCard: the kiosk is idle (ModeIdle, StateIdle).
    CardPollStep Poll(bool waitingForCard);

    static std::wstring QueryLogLine(std::uint64_t cardId, const std::wstring& rawText);

private:
    CCardReader& reader_;
};
