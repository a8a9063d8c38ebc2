#include "devices/CCardPoller.h"

#include "devices/DeviceTags.h"
#include "framework/WideFormat.h"

bool CCardPoller::OnDeviceArrived(const std::wstring& serialNumber, const std::wstring& productTag, long flag) {
    if (flag != 0 || ProductCodeOfTag(productTag) != ProductCodeCardReader || reader_.IsOpen()) return false;
    if (reader_.Open(fw::ToCodePage(serialNumber, CP_ACP), OpenBudgetMs) != CCardReader::ResultOk) return false;
    // A card found by this first read is not used: it may have been lying there for long.
    std::uint64_t ignored = 0;
    if (reader_.ReadCard(ignored) != CCardReader::ResultOk) {
        reader_.Close();
        return false;
    }
    return true;
}

CardPollStep CCardPoller::Poll(bool waitingForCard) {
    CardPollStep step;
    std::uint64_t cardId = 0;
    std::wstring raw;
    if (reader_.ReadCard(cardId, &raw) != CCardReader::ResultOk) {
        reader_.Close();
        step.outcome = CardPollStep::Outcome::ReaderLost;
        return step;
    }
    step.pollAgain = true;
    if (cardId == 0) return step;
    step.outcome = CardPollStep::Outcome::Card;
    step.logLines.push_back(QueryLogLine(cardId, raw));
    if (!waitingForCard) {
        step.logLines.emplace_back(L"Busy now, try later");
        return step;
    }
    reader_.cardId = cardId;
    reader_.cardHexText = CCardReader::FormatCardHex(cardId);
    reader_.cardPairText = CCardReader::FormatCardPair(cardId);
    step.startSearch = true;
    return step;
}

std::wstring CCardPoller::QueryLogLine(std::uint64_t cardId, const std::wstring& rawText) {
    return fw::Format(L"Query Card ID = [%s] %s, raw = '%s'", CCardReader::FormatCardHex(cardId).c_str(),
                      CCardReader::FormatCardPair(cardId).c_str(), rawText.c_str());
}
