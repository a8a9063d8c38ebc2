#include "update/HttpsPost.h"

#include "update/InternetRequest.h"

#include <vector>

namespace {

constexpr wchar_t kJsonHeader[] = L"Content-Type: application/json; charset=utf-8\r\n";
constexpr DWORD kRequestFlags = INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_KEEP_CONNECTION;

struct UrlParts {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;
};

bool SplitUrl(const std::wstring& url, UrlParts& parts) {
    std::vector<wchar_t> host(INTERNET_MAX_HOST_NAME_LENGTH + 1, L'\0');
    std::vector<wchar_t> path(INTERNET_MAX_URL_LENGTH + 1, L'\0');
    std::vector<wchar_t> extra(INTERNET_MAX_URL_LENGTH + 1, L'\0');
    URL_COMPONENTSW components{};
    components.dwStructSize = sizeof(components);
    components.lpszHostName = host.data();
    components.dwHostNameLength = static_cast<DWORD>(host.size());
    components.lpszUrlPath = path.data();
    components.dwUrlPathLength = static_cast<DWORD>(path.size());
    components.lpszExtraInfo = extra.data();
    components.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    if (!::InternetCrackUrlW(url.c_str(), 0, 0, &components) || components.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    parts.host = host.data();
    parts.port = components.nPort;
    parts.path = std::wstring(path.data()) + extra.data();
    if (parts.path.empty()) parts.path = L"/";
    return !parts.host.empty();
}

void SetTimeouts(HINTERNET handle, DWORD ms) {
    for (const DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        ::InternetSetOptionW(handle, option, &ms, sizeof(ms));
    }
}

DWORD StatusCode(HINTERNET request) {
    DWORD code = 0;
    DWORD size = sizeof(code);
    if (!::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr)) return 0;
    return code;
}

// The answer's body is read and dropped, so the connection can be used again.
void DrainAnswer(HINTERNET request) {
    char buffer[1024];
    DWORD read = 0;
    while (::InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0) {
    }
}

}  // namespace

PostResult PostJson(const std::wstring& url, const std::string& body, unsigned timeoutMs) {
    UrlParts parts;
    if (!IsHttpsUrl(url) || !SplitUrl(url, parts)) return PostResult::NotHttps;
    UniqueInternet session = OpenInternetSession();
    if (!session) return PostResult::Unreachable;
    SetTimeouts(session.get(), timeoutMs);
    UniqueInternet connection(::InternetConnectW(session.get(), parts.host.c_str(), parts.port, nullptr, nullptr,
                                                 INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return PostResult::Unreachable;
    const wchar_t* accept[] = {L"*/*", nullptr};
    UniqueInternet request(
        ::HttpOpenRequestW(connection.get(), L"POST", parts.path.c_str(), nullptr, nullptr, accept, kRequestFlags, 0));
    if (!request) return PostResult::Unreachable;
    if (!::HttpSendRequestW(request.get(), kJsonHeader, static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size())))
        return PostResult::Unreachable;
    const DWORD code = StatusCode(request.get());
    DrainAnswer(request.get());
    if (code >= 200 && code < 300) return PostResult::Delivered;
    if (code >= 300 && code < 400) return PostResult::Redirected;
    return code == 0 ? PostResult::Unreachable : PostResult::Rejected;
}

const wchar_t* PostResultText(PostResult result) {
    switch (result) {
        case PostResult::Delivered: return L"delivered";
        case PostResult::NotHttps: return L"the address is not https";
        case PostResult::Redirected: return L"the server redirects it, which is not followed";
        case PostResult::Rejected: return L"the server refused it";
        case PostResult::Unreachable: break;
    }
    return L"the server does not answer or its certificate is not trusted";
}
