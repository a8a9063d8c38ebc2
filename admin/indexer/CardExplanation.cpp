#include "admin/indexer/CardExplanation.h"

#include "database/CardIndex.h"
#include "database/ConnectionCheck.h"
#include "database/ConnectionFiles.h"
#include "database/EmployeeLookup.h"
#include "devices/CCardReader.h"
#include "devices/CardText.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/FileOperations.h"

namespace {

using Outcome = CandidateReport::Outcome;

constexpr wchar_t kCopyName[] = L"database.$id";

// Both forms the reader's log line shows.
std::wstring CardTexts(std::uint64_t card) {
    return CCardReader::FormatCardHex(card) + L" (" + CCardReader::FormatCardPair(card) + L")";
}

std::wstring Describe(const CandidateReport& report, const std::wstring& databaseFolder) {
    const std::wstring folder = EmployeeFolderPath(databaseFolder, report.employeeFolder);
    switch (report.outcome) {
        case Outcome::OtherKind:
            return fw::Format(L"In the index under kind %u (not an employee folder): \"%s\".",
                              static_cast<unsigned>(report.kind), report.employeeFolder.c_str());
        case Outcome::NotBelowDatabase:
            return fw::Format(L"Index record \"%s\": its folder is not below the database folder; passed over.",
                              report.employeeFolder.c_str());
        case Outcome::ProfileUnreadable:
            return fw::Format(L"Index record \"%s\": its patient.profile is missing or cannot be read (%s).",
                              report.employeeFolder.c_str(), folder.c_str());
        case Outcome::OtherCard:
            return fw::Format(L"Index record \"%s\": its profile's RFID is another card, %s.",
                              report.employeeFolder.c_str(), CardTexts(report.profileCard).c_str());
        case Outcome::Confirmed:
            return fw::Format(L"Found: \"%s\" (%s).", report.employeeFolder.c_str(), folder.c_str());
    }
    return {};
}

// A folder of our own under tempFolder, removed with its copy when the explanation ends.
class CopyFolder {
public:
    explicit CopyFolder(const std::wstring& tempFolder)
        : path_(
              fw::Format(L"%s\\ebrodex-card-%lu-%lu", tempFolder.c_str(), ::GetCurrentProcessId(), ::GetTickCount())) {
        made_ = ::CreateDirectoryW(path_.c_str(), nullptr) != FALSE;
    }
    ~CopyFolder() {
        if (!made_) return;
        ::DeleteFileW((path_ + L"\\" + kCopyName).c_str());
        ::RemoveDirectoryW(path_.c_str());
    }
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;
    bool Made() const { return made_; }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    bool made_ = false;
};

}  // namespace

CardExplanation ExplainCard(const std::wstring& databaseFolder, const std::wstring& cardText,
                            const std::wstring& tempFolder) {
    CardExplanation result;
    result.card = ParseCardNumber(fw::ToCodePage(TrimSpaces(cardText), CP_ACP));
    if (result.card == 0) {
        result.verdict = CardExplanation::Verdict::BadCard;
        result.lines.push_back(L"Not a card number: \"" + cardText + L"\" (hexadecimal, or facility,number).");
        return result;
    }
    result.lines.push_back(L"Card " + CardTexts(result.card) + L" in " + databaseFolder + L":");

    const std::wstring source = JoinPath(databaseFolder, kDatabaseIndexFile);
    CopyFolder copy(tempFolder);
    if (!PathExists(databaseFolder) || !PathExists(source) || !copy.Made() ||
        !UpdateLocalCopy(source, copy.Path() + L"\\" + kCopyName)) {
        result.verdict = CardExplanation::Verdict::NoCardIndex;
        result.lines.emplace_back(!PathExists(databaseFolder) ? L"The database folder cannot be reached."
                                  : !PathExists(source) ? L"The database folder holds no card index (database.$id)."
                                                        : L"The card index could not be copied for reading.");
        return result;
    }
    CardIndex index(copy.Path());
    index.Load(kCopyName);
    if (!index.FirstRecord()) {
        result.verdict = CardExplanation::Verdict::NoCardIndex;
        result.lines.emplace_back(L"The card index holds no records (empty, damaged, or another format version).");
        return result;
    }

    EmployeeInfo info;
    bool anyRecord = false;
    const bool found = FindInCardIndex(databaseFolder, index, result.card, info, [&](const CandidateReport& report) {
        anyRecord = true;
        result.lines.push_back(Describe(report, databaseFolder));
    });
    if (found) {
        result.verdict = CardExplanation::Verdict::Found;
        result.folder = EmployeeFolderPath(info.databaseFolder, info.employeeFolder);
        return result;
    }
    result.verdict = CardExplanation::Verdict::NotFound;
    if (!anyRecord) {
        result.lines.emplace_back(
            L"Not in the card index: no record carries this card (the index is rebuilt by the database's program, "
            L"or by EbrodexIndexer).");
    }
    return result;
}
