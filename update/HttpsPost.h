#pragma once
// A small POST to an https address, with the certificate checked by WinINet as the
// internet update checks it. Redirects are not followed: an answer that sends the data
// elsewhere (an http address above all) counts as not delivered.
#include <string>

enum class PostResult {
    Delivered,    // a 2xx answer
    NotHttps,     // the address is not https: nothing was sent
    Redirected,   // a 3xx answer: not followed
    Rejected,     // another answer
    Unreachable,  // no answer: no connection, a certificate that fails the check, a time-out
};

PostResult PostJson(const std::wstring& url, const std::string& body, unsigned timeoutMs = 15000);
const wchar_t* PostResultText(PostResult result);
