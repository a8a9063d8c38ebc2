#include "update/InternetRequest.h"

#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t kHttps[] = L"https://";

std::wstring FinalUrl(HINTERNET request) {
    std::vector<wchar_t> buffer(INTERNET_MAX_URL_LENGTH + 1, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::size_t room = (buffer.size() - 1) * sizeof(wchar_t);
        DWORD size = static_cast<DWORD>(room);
        if (::InternetQueryOptionW(request, INTERNET_OPTION_URL, buffer.data(), &size)) return buffer.data();
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        buffer.assign(size / sizeof(wchar_t) + 2, L'\0');
    }
    return {};
}

}  // namespace

bool IsHttpsUrl(const std::wstring& url) { return ::_wcsnicmp(url.c_str(), kHttps, std::wcslen(kHttps)) == 0; }

UniqueInternet OpenInternetSession() {
    return UniqueInternet(::InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
}

UniqueInternet OpenHttpsUrl(HINTERNET session, const std::wstring& url, DWORD flags) {
    if (!session || !IsHttpsUrl(url)) return {};
    UniqueInternet request(::InternetOpenUrlW(session, url.c_str(), nullptr, 0, flags, 0));
    if (!request || !IsHttpsUrl(FinalUrl(request.get()))) return {};
    return request;
}

std::optional<std::uint32_t> ContentLength(HINTERNET request) {
    DWORD length = 0;
    DWORD size = sizeof(length);
    if (!::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
        return std::nullopt;
    return length;
}
