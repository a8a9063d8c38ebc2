// The alerts' POST against the tests' web server (HTTPS with a certificate the prefix
// trusts): delivered once, the server down and back, a redirect to http refused, an
// address that is not https or whose certificate does not fit never sent.
#include "kiosk/status/CAlertQueue.h"
#include "update/HttpsPost.h"

#include "framework/WideFormat.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/UpdateServer.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <algorithm>

using namespace testing_support;

namespace {

// A port on which nothing listens: a server that is down.
int ClosedPort() {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    int port = 0;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (s != INVALID_SOCKET && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ::ntohs(address.sin_port);
    if (s != INVALID_SOCKET) ::closesocket(s);
    ::WSACleanup();
    return port;
}

// The bodies the server took that hold `text`.
int PostsWith(const std::string& text) {
    const std::vector<std::string> bodies = PostedBodies();
    return static_cast<int>(std::count_if(
        bodies.begin(), bodies.end(), [&](const std::string& body) { return body.find(text) != std::string::npos; }));
}

std::string Unique(const char* what) {
    return WideToUtf8(fw::Format(L"%S-%lu-%lu", what, ::GetCurrentProcessId(), ::GetTickCount()));
}

}  // namespace

TEST(AlertPost, AJsonBodyReachesTheHttpsServer) {
    const std::string marker = Unique("plain");
    const std::string body = "{\"id\":\"" + marker + "\",\"employee\":\"\xD0\x98\"}";
    EXPECT_EQ(PostJson(UpdateServerUrl(true) + L"alerts/in", body), PostResult::Delivered);
    EXPECT_EQ(PostsWith(marker), 1);
    const std::vector<std::string> bodies = PostedBodies();
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), body), bodies.end());
}

TEST(AlertPost, WhatIsNotPlainHttpsToTheRightHostIsNotDelivered) {
    const std::string marker = Unique("refused");
    const std::string body = "{\"id\":\"" + marker + "\"}";
    const std::wstring https = UpdateServerUrl(true);
    const std::wstring http = UpdateServerUrl(false);
    const int before = UpdateRequestCount("POST", L"alerts/from-redirect");
    const struct {
        std::wstring url;
        PostResult result;
    } cases[] = {
        {http + L"alerts/in", PostResult::NotHttps},
        {L"ftp://localhost/alerts", PostResult::NotHttps},
        {L"", PostResult::NotHttps},
        {https + L"redirect-to-http/alerts/from-redirect", PostResult::Redirected},
        {https + L"reject/alerts/in", PostResult::Rejected},
        // The certificate names "localhost": the same server by its address fails the check.
        {fw::Format(L"https://127.0.0.1:%s", https.substr(https.rfind(L':') + 1).c_str()) + L"alerts/in",
         PostResult::Unreachable},
        {fw::Format(L"https://localhost:%d/alerts/in", ClosedPort()), PostResult::Unreachable},
    };
    for (const auto& c : cases) EXPECT_EQ(PostJson(c.url, body, 5000), c.result) << WideToUtf8(c.url);
    EXPECT_EQ(PostsWith(marker), 0);
    // The redirect was not followed: its http target never heard of the alert.
    EXPECT_EQ(UpdateRequestCount("POST", L"alerts/from-redirect"), before);
}

TEST(AlertPost, AQueuedAlertIsSentOnceTheServerIsBackAndOnlyOnce) {
    const std::wstring folder = MakeTempFolder(L"alert-post");
    const CAlertQueue queue(folder + L"\\AlertQueue");
    const std::wstring computer = Utf8ToWide(Unique("GATE"));
    ASSERT_TRUE(queue.Add({L"25122026071000", L"25.12.2026 07:10:00", computer, L"Иванов Иван", L"00042",
                           L"C:\\db\\Ivanov\\25122026071000.ebrodex.png"}));
    const std::string id = WideToUtf8(L"25122026071000-" + computer + L".alert");

    const std::wstring down = fw::Format(L"https://localhost:%d/alerts/in", ClosedPort());
    AlertDelivery delivery = queue.Deliver({L"", down});
    EXPECT_EQ(delivery.postFailure, PostResult::Unreachable);
    EXPECT_EQ(delivery.waiting, 1);

    const std::wstring redirected = UpdateServerUrl(true) + L"redirect-to-http/alerts/in";
    delivery = queue.Deliver({L"", redirected});
    EXPECT_EQ(delivery.postFailure, PostResult::Redirected);
    EXPECT_EQ(delivery.waiting, 1);
    EXPECT_EQ(PostsWith(id), 0);

    const std::wstring up = UpdateServerUrl(true) + L"alerts/in";
    delivery = queue.Deliver({L"", up});
    EXPECT_EQ(delivery.posted, 1);
    EXPECT_EQ(delivery.waiting, 0);
    EXPECT_EQ(queue.Deliver({L"", up}).posted, 0);
    EXPECT_EQ(PostsWith(id), 1);
    const std::vector<std::string> bodies = PostedBodies();
    const auto sent = std::find_if(bodies.begin(), bodies.end(),
                                   [&](const std::string& b) { return b.find(id) != std::string::npos; });
    ASSERT_NE(sent, bodies.end());
    EXPECT_NE(sent->find("\"employeeId\":\"00042\""), std::string::npos) << *sent;
    EXPECT_NE(sent->find("\"time\":\"25.12.2026 07:10:00\""), std::string::npos) << *sent;
    WipeFolder(folder);
}
