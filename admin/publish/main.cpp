// EbrodexPublish <installer> <update folder>: publishes the installer on the network update
// folder that terminals check at start (see CUpdatePublisher). Exit code 0: published;
// 1: a file could not be read or written; 2: wrong arguments or a refused installer.
// EbrodexPublish /check-name <file name>: whether terminals accept the installer's name
// (0 yes, 2 no), for the build machine's script to share the rule.
#include "admin/publish/CUpdatePublisher.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "update/InstallerScript.h"

#include <cstdio>
#include <cwchar>

namespace {

void Print(FILE* stream, const std::wstring& line) {
    const std::string text = fw::ToCodePage(line + L"\n", CP_UTF8);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && ::_wcsicmp(argv[1], L"/check-name") == 0) {
        const bool plain = IsPlainInstallerName(argv[2]);
        Print(stdout, plain ? L"accepted" : L"refused");
        return plain ? 0 : 2;
    }
    if (argc != 3) {
        Print(stderr, L"Usage: EbrodexPublish <installer> <update folder>");
        Print(stderr, L"       EbrodexPublish /check-name <installer file name>");
        return 2;
    }
    CUpdatePublisher publisher;
    const CUpdatePublisher::Result result = publisher.Publish(argv[1], argv[2]);
    for (const std::wstring& line : publisher.Lines())
        Print(result == CUpdatePublisher::Result::Published ? stdout : stderr, line);
    return static_cast<int>(result);
}
