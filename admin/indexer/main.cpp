// EbrodexIndexer <database folder>: writes the folder's card index "\database.$id" from
// its employee folders, for sites without the database's managing program, for tests
// and for the demonstration database.
// EbrodexIndexer /card <database folder> <card>: tells why the terminal finds, or does not
// find, the employee of a card (hexadecimal or facility,number), without changing anything.
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "admin/indexer/CardExplanation.h"
#include "admin/indexer/DatabaseIndexer.h"

#include <cstdio>

namespace {

// Exit codes of /card.
constexpr int kCardFound = 0;
constexpr int kCardNotFound = 4;
constexpr int kNoCardIndex = 1;
constexpr int kUsage = 2;

void Print(FILE* stream, const std::wstring& line) {
    const std::string text = fw::ToCodePage(line + L"\n", CP_UTF8);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::wstring FolderArgument(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

int BuildIndex(const std::wstring& folder) {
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

int ExplainCardCommand(const std::wstring& folder, const std::wstring& card) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring tempFolder(temp, length);
    while (!tempFolder.empty() && tempFolder.back() == L'\\') tempFolder.pop_back();
    const CardExplanation explanation = ExplainCard(folder, card, tempFolder);
    for (const auto& line : explanation.lines) Print(stdout, line);
    switch (explanation.verdict) {
        case CardExplanation::Verdict::Found: return kCardFound;
        case CardExplanation::Verdict::NotFound: return kCardNotFound;
        case CardExplanation::Verdict::NoCardIndex: return kNoCardIndex;
        case CardExplanation::Verdict::BadCard: return kUsage;
    }
    return kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && ::CompareStringOrdinal(argv[1], -1, L"/card", -1, TRUE) == CSTR_EQUAL) {
        return ExplainCardCommand(FolderArgument(argv[2]), argv[3]);
    }
    if (argc != 2) {
        Print(stderr, L"Usage: EbrodexIndexer <database folder>");
        Print(stderr, L"       EbrodexIndexer /card <database folder> <card number>");
        return kUsage;
    }
    return BuildIndex(FolderArgument(argv[1]));
}
