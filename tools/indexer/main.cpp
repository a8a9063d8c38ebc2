// EbrodexIndexer <database folder>: writes the folder's card index "\database.$id" from
// its employee folders, for sites without the database's managing program, for tests
// and for the demonstration database.
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "tools/indexer/DatabaseIndexer.h"

#include <cstdio>

namespace {

void Print(FILE* stream, const std::wstring& line) {
    const std::string text = fw::ToCodePage(line + L"\n", CP_UTF8);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        Print(stderr, L"Usage: EbrodexIndexer <database folder>");
        return 2;
    }
    std::wstring folder = argv[1];
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    IndexReport report;
    const bool written = BuildDatabaseIndex(folder, report);
    for (const auto& path : report.unreadable) Print(stderr, L"Profile not readable: " + path);
    if (!written) {
        Print(stderr, report.error);
        return 1;
    }
    Print(stdout, fw::Format(L"%u employees in %u groups indexed.", static_cast<unsigned>(report.employees),
                             static_cast<unsigned>(report.groups)));
    return report.unreadable.empty() ? 0 : 3;
}
