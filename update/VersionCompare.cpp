#include "update/VersionCompare.h"

#include <climits>
#include <cwchar>

namespace {

std::int32_t LeadingInt32(const std::wstring& token) {
    const long long value = std::wcstoll(token.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

VersionTriple ParseVersion(const std::wstring& version) {
    VersionTriple triple{0, 0, 0};
    size_t count = 0;
    size_t pos = 0;
    while (count < triple.size() && pos < version.size()) {
        const size_t dot = version.find(L'.', pos);
        const size_t end = dot == std::wstring::npos ? version.size() : dot;
        if (end > pos) triple[count++] = LeadingInt32(version.substr(pos, end - pos));
        pos = end + 1;
    }
    return triple;
}

bool IsOlderVersion(const std::wstring& a, const std::wstring& b) { return ParseVersion(a) < ParseVersion(b); }
