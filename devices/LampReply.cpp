#include "devices/LampReply.h"

#include <cwchar>

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t length = std::wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

int PositionOf(const std::wstring& text, wchar_t c) {
    const size_t at = text.find(c);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// The text strictly between two positions; empty when they are out of order.
std::wstring Between(const std::wstring& text, int from, int to) {
    if (from < 0 || to <= from) return {};
    return text.substr(from + 1, to - from - 1);
}

// Leading decimal digits with an optional sign; anything else reads as 0.
long DecimalValue(const std::wstring& text) { return std::wcstol(text.c_str(), nullptr, 10); }

bool ParseTriple(const std::wstring& reply, LampCode& code) {
    const int r = PositionOf(reply, L'R');
    const int g = PositionOf(reply, L'G');
    const int b = PositionOf(reply, L'B');
    const std::wstring redText = Between(reply, r, g);
    const std::wstring greenText = Between(reply, g, b);
    code = LampNone;
    if (redText.empty() || greenText.empty() || r < 0 || g <= 0 || b <= 0) return false;

    const long red = DecimalValue(redText);
    const long green = DecimalValue(greenText);
    if (red >= 1 && green == 0) code = LampRed;
    else if (red == 0 && green >= 1) code = LampGreen;
    else if (red == 0 && green == 0) code = LampNone;
    else return false;  // both lamps lit, or a negative value: not a state the tester has
    return true;
}

}  // namespace

bool ParseLampReply(const std::wstring& reply, LampCode& code) {
    if (StartsWithNoCase(reply, L"true")) {
        code = LampGreen;
        return true;
    }
    if (StartsWithNoCase(reply, L"false")) {
        code = LampNone;
        return true;
    }
    return ParseTriple(reply, code);
}
