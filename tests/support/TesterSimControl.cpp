#include "tests/support/TesterSimControl.h"

#include "tests/support/TestHelpers.h"

#include <cstdlib>

namespace {

// A suite in a prefix of its own has a simulator of its own, named by the environment;
// the others share the build tree's.
std::wstring StateFolder() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"EBX_TESTER_SIM_DIR", folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return std::wstring(folder, length);
    return testing_support::Utf8ToWide(EBX_TESTER_SIM_DIR);
}

int ControlPort() {
    const std::string text = testing_support::ReadFileBytes(StateFolder() + L"/control-port");
    return std::atoi(text.c_str());
}

}  // namespace

TesterSimControl::TesterSimControl() {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    const int port = ControlPort();
    if (port <= 0) return;
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return;
    const DWORD timeoutMs = 10000;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
}

TesterSimControl::~TesterSimControl() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    ::WSACleanup();
}

std::string TesterSimControl::Send(const std::string& line) {
    if (!Connected()) return {};
    const std::string request = line + "\n";
    if (::send(socket_, request.data(), static_cast<int>(request.size()), 0) != static_cast<int>(request.size()))
        return {};
    while (pending_.find('\n') == std::string::npos) {
        char buffer[256];
        const int n = ::recv(socket_, buffer, sizeof(buffer), 0);
        if (n <= 0) return {};
        pending_.append(buffer, n);
    }
    const size_t end = pending_.find('\n');
    std::string reply = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return reply;
}

bool TesterSimControl::Set(const std::string& port, const std::string& behaviour) {
    return Send(port + " " + behaviour) == "ok";
}

int TesterSimControl::Count(const std::string& port, const std::string& what) {
    const std::string reply = Send(port + " " + what);
    return reply.empty() || reply[0] < '0' || reply[0] > '9' ? -1 : std::atoi(reply.c_str());
}
