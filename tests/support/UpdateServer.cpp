#include "tests/support/UpdateServer.h"

#include "framework/WideFormat.h"
#include "tests/support/TestHelpers.h"
#include "update/CMd5.h"

namespace testing_support {

namespace {

int Port(const wchar_t* name) {
    try {
        return std::stoi(ReadFileBytes(UpdateServerFolder() + L"\\" + name));
    } catch (...) {
        return 0;
    }
}

int Occurrences(const std::string& text, const std::string& line) {
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

}  // namespace

std::wstring UpdateServerFolder() {
#ifdef EBX_UPDATE_SERVER_DIR
    std::wstring folder = Utf8ToWide(EBX_UPDATE_SERVER_DIR);
#else
    std::wstring folder;
#endif
    for (wchar_t& c : folder) {
        if (c == L'/') c = L'\\';
    }
    return folder;
}

std::wstring UpdateServerUrl(bool https) {
    return https ? fw::Format(L"https://localhost:%d/", Port(L"https-port"))
                 : fw::Format(L"http://localhost:%d/", Port(L"http-port"));
}

std::wstring ServeUpdateFile(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = UpdateServerFolder() + L"\\www\\" + name;
    return WriteFileBytes(path, bytes) ? Md5OfFile(path) : std::wstring();
}

bool WaitForUpdateRequests(const std::wstring& path, int count, unsigned long timeoutMs) {
    return WaitUntil([&] { return UpdateRequestCount("GET", path) >= count; }, timeoutMs);
}

int UpdateRequestCount(const char* method, const std::wstring& path) {
    const std::string line = std::string(method) + " /" + WideToUtf8(path) + "\n";
    return Occurrences(ReadFileBytes(UpdateServerFolder() + L"\\requests.log"), line);
}

std::vector<std::string> PostedBodies() {
    std::vector<std::string> bodies;
    for (int number = 1;; ++number) {
        const std::wstring path = UpdateServerFolder() + fw::Format(L"\\posts\\%d.body", number);
        if (!FileExists(path)) break;
        bodies.push_back(ReadFileBytes(path));
    }
    return bodies;
}

}  // namespace testing_support
