#pragma once
// The leading decimal integer of a text, as the C run-time's wcstol reads it (spaces,
// a sign, digits; the rest ignored), limited to the range of int; 0 when there is none.
#include <climits>
#include <cwchar>
#include <string>

namespace fw {

inline int LeadingInteger(const std::wstring& text) {
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace fw
