#include "admin/indexer/DatabaseIndexer.h"

#include "devices/CardText.h"
#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FolderListing.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr wchar_t kProfile[] = L"patient.profile";

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> SubfolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    ForEachEntry(folder + L"\\*", [&](const WIN32_FIND_DATAW& found) {
        if (IsFolderEntry(found)) names.emplace_back(found.cFileName);
        return true;
    });
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        const int order =
            ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE);
        return order == CSTR_LESS_THAN || (order == CSTR_EQUAL && a < b);
    });
    return names;
}

bool ReadEmployee(const std::wstring& folder, const std::wstring& relative, CardIndexRecord& record) {
    CKVTKeyFile profile;
    if (!profile.Open(folder + L"\\" + kProfile, 3, 100)) return false;
    std::wstring id;
    std::wstring rfid;
    std::wstring name;
    profile.GetValue(L"ID", id);
    profile.GetValue(L"RFID", rfid);
    profile.GetValue(L"Name", name);
    profile.Clear();
    record.kind = 2;
    record.employeeId = static_cast<std::int32_t>(std::wcstol(id.c_str(), nullptr, 10));
    // The same reading as the lookup's confirmation, so both agree on the number.
    record.cardNumber = rfid.empty() ? 0 : ParseCardNumber(fw::ToCodePage(rfid, CP_ACP));
    record.text1 = relative;
    record.text2 = name;
    return true;
}

void Walk(const std::wstring& folder, const std::wstring& relative, IndexReport& report,
          std::vector<CardIndexRecord>& records) {
    for (const auto& name : SubfolderNames(folder)) {
        const std::wstring path = folder + L"\\" + name;
        const std::wstring childRelative = relative.empty() ? name : relative + L"\\" + name;
        if (IsFile(path + L"\\" + kProfile)) {
            CardIndexRecord record;
            if (ReadEmployee(path, childRelative, record)) {
                records.push_back(std::move(record));
                ++report.employees;
            } else {
                report.unreadable.push_back(path);
            }
            continue;
        }
        // A group gets its record only when an employee folder lies below it.
        const size_t groupAt = records.size();
        const size_t employeesBefore = report.employees;
        records.push_back(CardIndexRecord{1, 0, 0, childRelative, name});
        Walk(path, childRelative, report, records);
        if (report.employees == employeesBefore) {
            records.resize(groupAt);
        } else {
            ++report.groups;
        }
    }
}

}  // namespace

std::vector<CardIndexRecord> CollectCardRecords(const std::wstring& databaseFolder, IndexReport& report) {
    std::vector<CardIndexRecord> records;
    Walk(databaseFolder, L"", report, records);
    return records;
}

bool BuildDatabaseIndex(const std::wstring& databaseFolder, IndexReport& report) {
    report = IndexReport();
    if (!IsFolder(databaseFolder)) {
        report.error = fw::Format(L"The database folder \"%s\" does not exist.", databaseFolder.c_str());
        return false;
    }
    const std::vector<CardIndexRecord> records = CollectCardRecords(databaseFolder, report);
    std::string plain;
    for (const auto& record : records) {
        const std::string bytes = EncodeCardRecord(record);
        if (bytes.empty()) {
            report.unreadable.push_back(databaseFolder + L"\\" + record.text1);
            continue;
        }
        plain += bytes;
    }
    if (!WriteCardIndexFile(databaseFolder + L"\\database.$id", BuildCardIndexFile(plain))) {
        report.error = fw::Format(L"The card index cannot be written in \"%s\".", databaseFolder.c_str());
        return false;
    }
    return true;
}
