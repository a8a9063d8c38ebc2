#include "tools/fuzz/FuzzTargets.h"

#include "app/RunMode.h"
#include "database/CardIndex.h"
#include "database/CardIndexFormat.h"
#include "database/ConnectionItem.h"
#include "database/EmployeeLookup.h"
#include "database/IConnectionList.h"
#include "devices/CardText.h"
#include "devices/LampReply.h"
#include "framework/LeadingInteger.h"
#include "framework/WideFormat.h"
#include "restarter/RestarterCommand.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/MeasureRecord.h"
#include "tests/support/RawFiles.h"
#include "admin/indexer/CardIndexWriter.h"
#include "update/UpdateDescriptor.h"
#include "update/VersionCompare.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

namespace {

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes FromWide(const std::wstring& text) {
    Bytes bytes(text.size() * 2);
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

std::wstring WideOf(const Bytes& input) {
    std::wstring text(input.size() / 2, L'\0');
    std::memcpy(text.data(), input.data(), text.size() * 2);
    return text;
}

bool Fault(std::string& fault, const char* what) {
    fault = what;
    return false;
}

// Profile files: the settings, connection and employee files the product writes, in
// both forms, and files as other programs and people leave them (comments, odd lines).
std::vector<Bytes> ProfileSeeds(uint32_t marker) {
    const std::wstring path = FuzzScratchFolder() + L"\\seed.profile";
    std::vector<Bytes> seeds;
    const std::vector<std::vector<std::pair<std::wstring, std::wstring>>> contents = {
        {{L"UseLogFile", L"true"},
         {L"BlockTime", L"30"},
         {L"UpdatePath", L"\\\\server\\share\\update"},
         {L"GlobalSettingsPath", L"C:\\ProgramData\\Korvath"}},
        {{L"1", L"00000001"}, {L"2", L"00000002"}, {L"4", L"00000004"}},
        {{L"Path", L"\\\\EBXDB\\share\\База"}},
        {{L"Фамилия", L"Петров"},
         {L"Имя", L"Иван"},
         {L"EbrodexDate", L"24122026101500"},
         {L"EbrodexCount", L"3"},
         {L"OtherKey", L"a=b=c"}},
        {{L"Message1", L"Приложите карту\r\nк считывателю"}, {L"Message2", L"Дуйте"}, {L"Message3", L""}},
    };
    for (const auto& content : contents) {
        ::DeleteFileW(path.c_str());
        CKVTKeyFile file;
        file.Open(path, 1, 0);
        for (const auto& [key, value] : content) file.SetValue(key, value, marker);
        file.Save();
        seeds.push_back(ReadBytes(path));
    }
    Bytes byHand = FromWide(L"\xFEFF// made by hand\r\n;comment=1\r\n=no key\r\nplain line\r\nk = v \r\nlast=x");
    if (marker == CKVTKeyFile::ScrambledMarker) {
        byHand[0] = 0x5E;
        byHand[1] = 0;
    }
    seeds.push_back(byHand);
    return seeds;
}

bool FeedProfile(const Bytes& input, std::string& fault) {
    const std::wstring path = FuzzScratchFolder() + L"\\patient.profile";
    if (!WriteBytes(path, input)) return Fault(fault, "could not write the input");
    CKVTKeyFile file;
    const bool opened = file.Open(path, 1, 0);
    std::wstring value;
    file.GetValue(L"EbrodexDate", value);
    file.GetValue(L"фамилия", value);
    const uint32_t marker =
        (input.size() > 1 && input[0] == 0x5E) ? CKVTKeyFile::ScrambledMarker : CKVTKeyFile::PlainMarker;
    if (!file.SetValue(L"EbrodexFuzz", L"a\r\nb", marker)) return Fault(fault, "SetValue refused");
    const bool saved = file.Save();
    if (opened) {
        if (!saved) return Fault(fault, "a file that opened could not be saved");
        CKVTKeyFile again;
        if (!again.Open(path, 1, 0)) return Fault(fault, "a saved file does not open");
        if (!again.GetValue(L"EbrodexFuzz", value) || value != L"a\r\nb") {
            return Fault(fault, "a saved value does not read back");
        }
    } else if (input.size() >= 2 && (saved || ReadBytes(path) != input)) {
        return Fault(fault, "a file that could not be read was overwritten");
    }
    return true;
}

std::vector<Bytes> CardIndexSeeds() {
    std::vector<CardIndexRecord> records = {
        {1, 0, 0, L"Цех 1", L"Цех 1"},
        {2, 1001, 0x12128707, L"Цех 1\\Петров Иван", L"Петров Иван Иванович"},
        {2, 1002, 0x04A1B2C3, L"Цех 1\\Сидоров", L"Сидоров Пётр"},
        {2, 1003, 0xFFFFFFFFFFFFFFFFull, L"x", L""},
    };
    std::vector<Bytes> seeds = {FromText(BuildCardIndexFile(records)), FromText(BuildCardIndexFile(records, 0x83))};
    for (int i = 0; i < 40; ++i) {
        records.push_back(
            {2, 2000 + i, 0x100000ull * i + 7, L"Отдел\\" + std::to_wstring(i), L"Сотрудник " + std::to_wstring(i)});
    }
    seeds.push_back(FromText(BuildCardIndexFile(records)));
    return seeds;
}

bool FeedCardIndex(const Bytes& input, std::string& fault) {
    if (!WriteBytes(FuzzScratchFolder() + L"\\00000001.$id", input)) return Fault(fault, "could not write the input");
    CardIndex index(FuzzScratchFolder());
    index.Load(L"00000001.$id");
    if (index.HasData() && index.Size() != input.size()) return Fault(fault, "loaded size differs from the file");
    std::size_t walked = 0;
    for (bool more = index.FirstRecord(); more; more = index.NextRecord()) {
        const CardRecordView& record = index.Record();
        if (static_cast<std::uint64_t>(record.Offset()) + record.Length() > index.Size()) {
            return Fault(fault, "a record reaches past the data");
        }
        // Both texts may be the same one; each with its NUL lies inside the record.
        for (const std::wstring& text : {record.Text1(), record.Text2()}) {
            if (text.size() * 2 + 2 > record.Length()) return Fault(fault, "a text longer than its record");
        }
        record.Kind();
        record.EmployeeId();
        record.CardNumber();
        if (++walked > index.Size()) return Fault(fault, "the walk does not end");
    }
    return true;
}

// The employee lookup over a card index, as the kiosk runs it on a card: a small real
// database folder whose employees carry their cards in their profiles, and its card index
// fuzzed. Whatever the index holds, the lookup ends and finds only an employee whose
// record lies in the index's data, with the card, and whose own profile confirms it.
struct LookupEmployee {
    std::wstring folder;  // relative to the database folder
    std::wstring rfid;    // the profile's "RFID"
    std::uint64_t card;   // the card that RFID names
};

const std::vector<LookupEmployee>& LookupEmployees() {
    static const std::vector<LookupEmployee> employees = {
        {L"Цех 1\\Петров Иван", L"018,34567", (18u << 16) | 34567u},
        {L"Цех 1\\Сидоров", L"04A1B2C3", 0x04A1B2C3},
        {L"Цех 2\\Смена А\\Кузнецова", L"00000000ABCDEF01", 0xABCDEF01},
        // Left the company: the card went to Кузнецова, the index still names it here.
        {L"Цех 2\\Уволена", L"0000000000000777", 0x777},
    };
    return employees;
}

std::wstring NameOf(const LookupEmployee& employee) { return employee.folder.substr(employee.folder.rfind(L'\\') + 1); }

const std::wstring& LookupDatabase() {
    static const std::wstring folder = [] {
        const std::wstring database = FuzzScratchFolder() + L"\\База";
        ::CreateDirectoryW(database.c_str(), nullptr);
        for (const wchar_t* group : {L"\\Цех 1", L"\\Цех 2", L"\\Цех 2\\Смена А"})
            ::CreateDirectoryW((database + group).c_str(), nullptr);
        for (const LookupEmployee& employee : LookupEmployees()) {
            const std::wstring path = database + L"\\" + employee.folder;
            ::CreateDirectoryW(path.c_str(), nullptr);
            CKVTKeyFile profile;
            profile.Open(path + L"\\patient.profile", 1, 0);
            profile.SetValue(L"Name", NameOf(employee), CKVTKeyFile::ScrambledMarker);
            profile.SetValue(L"RFID", employee.rfid, CKVTKeyFile::ScrambledMarker);
            profile.SetValue(L"EbrodexDate", L"24122026101500", CKVTKeyFile::ScrambledMarker);
            profile.Save();
        }
        return database;
    }();
    return folder;
}

std::vector<Bytes> LookupSeeds() {
    LookupDatabase();
    std::vector<CardIndexRecord> records = {
        {1, 0, 0, L"Цех 1", L"Цех 1"},
        {1, 0, 0x128707, L"Цех 1", L"a group record with a card"},
        {2, 1001, 0x128707, L"Цех 1\\Петров Иван", L"Петров Иван"},
        {2, 1002, 0x04A1B2C3, L"Цех 1\\Сидоров", L"Сидоров"},
        {1, 0, 0, L"Цех 2", L"Цех 2"},
        {2, 1004, 0xABCDEF01, L"Цех 2\\Уволена", L"Уволена"},
        {2, 1003, 0xABCDEF01, L"Цех 2\\Смена А\\Кузнецова", L"Кузнецова"},
        {2, 1005, 0, L"Цех 2\\Уволена", L"no card"},
    };
    std::vector<Bytes> seeds = {FromText(BuildCardIndexFile(records)), FromText(BuildCardIndexFile(records, 0x83))};
    std::reverse(records.begin(), records.end());
    seeds.push_back(FromText(BuildCardIndexFile(records)));
    return seeds;
}

class OneConnection : public IConnectionList {
public:
    explicit OneConnection(ConnectionItem& item) : item_(item) {}
    int ConnectionCount() const override { return 1; }
    ConnectionItem* ConnectionAt(int position) const override { return position == 0 ? &item_ : nullptr; }

private:
    ConnectionItem& item_;
};

// Whether the walk over the index's data meets an employee record of the card naming the folder.
bool IndexHolds(CardIndex& index, std::uint64_t card, const std::wstring& folder) {
    std::size_t walked = 0;
    for (bool more = index.FirstRecord(); more && ++walked <= index.Size(); more = index.NextRecord()) {
        const CardRecordView& record = index.Record();
        if (record.Kind() == card_index::kKindEmployee && record.CardNumber() == card && record.Text1() == folder &&
            static_cast<std::uint64_t>(record.Offset()) + record.Length() <= index.Size()) {
            return true;
        }
    }
    return false;
}

// The employees' cards, one nobody holds, and the first other cards the index names.
std::vector<std::uint64_t> CardsToLookUp(CardIndex& index) {
    std::vector<std::uint64_t> cards;
    for (const LookupEmployee& employee : LookupEmployees()) cards.push_back(employee.card);
    cards.push_back(0x5555);
    std::size_t walked = 0;
    for (bool more = index.FirstRecord(); more && cards.size() < 8 && ++walked <= index.Size();
         more = index.NextRecord()) {
        const std::uint64_t card = index.Record().CardNumber();
        if (card != 0 && std::find(cards.begin(), cards.end(), card) == cards.end()) cards.push_back(card);
    }
    return cards;
}

bool FeedLookup(const Bytes& input, std::string& fault) {
    static ConnectionItem item(L"00000001", LookupDatabase(), FuzzScratchFolder());
    if (!WriteBytes(FuzzScratchFolder() + L"\\" + item.IndexFileName(), input))
        return Fault(fault, "could not write the input");
    item.index.Load(item.IndexFileName());
    const OneConnection connections(item);
    for (const std::uint64_t card : CardsToLookUp(item.index)) {
        EmployeeInfo info;
        if (!FindEmployee(connections, card, info)) continue;
        if (info.databaseFolder != LookupDatabase()) return Fault(fault, "found in another database folder");
        // The folder as the record spells it (letter case, doubled or trailing separators
        // reach the same folder): the employee is known by the name in the profile read.
        const auto& employees = LookupEmployees();
        const auto owner = std::find_if(employees.begin(), employees.end(),
                                        [&](const LookupEmployee& employee) { return NameOf(employee) == info.name; });
        if (owner == employees.end() || owner->card != card) {
            fault = "found an employee without the card: " + fw::ToCodePage(info.employeeFolder, CP_UTF8);
            return false;
        }
        if (!IndexHolds(item.index, card, info.employeeFolder))
            return Fault(fault, "found an employee with no record of the card in the data");
        if (info.lastTestDate != L"24122026101500") return Fault(fault, "the employee's values were not read");
    }
    return true;
}

std::vector<Bytes> MeasureSeeds() {
    const std::wstring path = FuzzScratchFolder() + L"\\seed.png";
    std::vector<Bytes> seeds;
    for (const char* text : {"", "0.42 mg/l", "Измерение"}) {
        MeasureRecord record;
        record.value1 = 7;
        record.alcohol = 0.42f;
        record.version = 4;
        record.text = text;
        record.SaveMeasure(path);
        seeds.push_back(ReadBytes(FuzzScratchFolder() + L"\\seed.measure"));
    }
    return seeds;
}

bool FeedMeasure(const Bytes& input, std::string& fault) {
    const std::wstring folder = FuzzScratchFolder();
    if (!WriteBytes(folder + L"\\14112023221320.measure", input)) return Fault(fault, "could not write the input");
    MeasureRecord record;
    record.LoadMeasure(folder + L"\\14112023221320.png");
    if (record.text.size() > 255) return Fault(fault, "a text longer than its one-byte count");
    if (record.text.size() > input.size()) return Fault(fault, "a text longer than the file");
    return true;
}

std::vector<Bytes> ReaderSeeds() {
    return {FromText("No card\r\n"),
            FromText("Em-Marine[0012] 018,34567\r\n"),
            FromText("Mifare[04A1B2C3]\r\nNo card\r\n"),
            FromText("Mifare[123,45678]\r\nEm-Marine[0012] 018,34"),
            FromText("No card\r\nNo card\r\nEm-Marine 018,34567\r\nMifare[]\r\n"),
            FromText(std::string(300, 'x') + "\r\nMifare[01]\n\rMifare[02]\r\n")};
}

// Whether the newest whole line with a card marker, its line ending included, is no longer
// than the limit: only such a line can survive the bound (a real reader's lines are short).
bool NewestCardLineFits(const std::string& text, std::size_t limit) {
    std::size_t begin = 0;
    std::size_t newest = 0;
    bool found = false;
    while (begin < text.size()) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos) break;  // the unterminated last line is held back
        std::size_t next = text.find_first_not_of("\r\n", end);
        if (next == std::string::npos) next = text.size();
        const std::string_view line(text.data() + begin, end - begin);
        if (line.find("Mifare") != line.npos || line.find("Em-Marine") != line.npos) {
            newest = next - begin;
            found = true;
        }
        begin = next;
    }
    return found && newest <= limit;
}

bool FeedReader(const Bytes& input, std::string& fault) {
    const std::string text(input.begin(), input.end());
    for (const bool hold : {true, false}) {
        const CardTextScan scan = ScanCardText(text, hold);
        if (scan.consumed > text.size() || scan.heldBack > text.size()) return Fault(fault, "a scan beyond the text");
    }
    // The reader's text is kept within its limit; the next scan must answer as before.
    for (const std::size_t limit : {std::size_t{4096}, std::size_t{256}}) {
        std::string bounded = text;
        BoundCardText(bounded, limit);
        if (bounded.size() > limit) return Fault(fault, "bounded text above its limit");
        if (text.size() <= limit && bounded != text) return Fault(fault, "text below the limit was changed");
        if (limit == 4096 && NewestCardLineFits(text, limit) &&
            ScanCardText(bounded, true).cardId != ScanCardText(text, true).cardId) {
            return Fault(fault, "bounding changed the card the next scan finds");
        }
    }
    ParseCardNumber(text);
    return true;
}

std::vector<Bytes> TesterSeeds() {
    return {FromText("true\r\n"), FromText("false\r\n"),        FromText("R1G0B0\r\n"),
            FromText("R0G255B0"), FromText("R0G0B0\r\nR1G0B0"), FromText("TRUE")};
}

bool FeedTester(const Bytes& input, std::string& fault) {
    // As the serial link hands it over: cut at the first NUL, then the ANSI code page.
    const std::string received(reinterpret_cast<const char*>(input.data()),
                               strnlen(reinterpret_cast<const char*>(input.data()), input.size()));
    LampCode code = LampRed;
    if (!ParseLampReply(fw::FromCodePage(received, CP_ACP), code) && code != LampNone) {
        return Fault(fault, "an unrecognised reply left a lamp");
    }
    if (code != LampNone && code != LampRed && code != LampGreen) return Fault(fault, "a lamp code out of range");
    return true;
}

std::vector<Bytes> RestarterSeeds() {
    return {FromWide(L"\"C:\\Program Files\\Korvath\\Ebrodex\\Restarter.exe\" /exec "
                     L"C:\\ProgramData\\Korvath\\Ebrodex\\Temp\\autoinstall.cmd /guid "
                     L"{890A21A3-38C9-482C-AF1B-732B773E2E7F} /proc 1234"),
            FromWide(L"Restarter.exe /exec C:\\Program Files\\x\\autoinstall.exe /param /S /D=C:\\x /timeout 0"),
            FromWide(L"Restarter.exe /EXEC \"C:\\a b\\c.cmd\" /Param -a -b /TIMEOUT -5 /proc"),
            FromWide(L"Restarter.exe")};
}

bool FeedRestarter(const Bytes& input, std::string& fault) {
    const std::wstring commandLine = WideOf(input);
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine.c_str(), &count);
    if (!argv) return true;
    std::vector<std::wstring> args(argv, argv + count);
    ::LocalFree(argv);
    const RestarterCommand command = ParseRestarterCommandLine(args);
    std::size_t total = 0;
    for (const auto& arg : args) total += arg.size() + 1;
    if (command.exec.size() > total || command.param.size() > total)
        return Fault(fault, "a value longer than the command line");
    fw::LeadingInteger(command.proc);
    return true;
}

std::vector<Bytes> TerminalCommandSeeds() {
    return {FromWide(L"\"C:\\Program Files\\Korvath\\Ebrodex\\Ebrodex.exe\" /setup"),
            FromWide(L"Ebrodex.exe /install /logging"), FromWide(L"\"C:\\x y\\Ebrodex.exe\"x/setupx"),
            FromWide(L"Ebrodex.exe")};
}

bool FeedTerminalCommand(const Bytes& input, std::string& fault) {
    const std::wstring commandLine = WideOf(input);
    const std::wstring arguments = ArgumentsOf(commandLine);
    if (arguments.size() > commandLine.size()) return Fault(fault, "arguments longer than the command line");
    ChooseRunMode(arguments, true);
    ChooseRunMode(arguments, false);
    HasSwitch(arguments, L"/logging");
    return true;
}

std::vector<Bytes> VersionSeeds() {
    return {FromText("1.0.52"), FromText("2.3"), FromText("10.0.19045.3570"), FromText(" 1 . -2 ..3"), FromText("")};
}

// Two versions from one input, split at its first "|".
bool FeedVersion(const Bytes& input, std::string& fault) {
    const std::wstring text = fw::FromCodePage(std::string(input.begin(), input.end()), CP_ACP);
    const size_t bar = text.find(L'|');
    const std::wstring a = text.substr(0, bar);
    const std::wstring b = bar == std::wstring::npos ? L"1.0.0" : text.substr(bar + 1);
    ParseVersion(a);
    if (IsOlderVersion(a, a)) return Fault(fault, "a version older than itself");
    if (IsOlderVersion(a, b) && IsOlderVersion(b, a)) return Fault(fault, "two versions older than each other");
    return true;
}

std::vector<Bytes> DescriptorSeeds() {
    return {
        FromText("1.0.53\r\nhttp://updates.example/ebrodex/autoinstall.exe\r\n0123456789abcdef0123456789abcdef\r\n"),
        FromText("1.0.53\nhttps://localhost:8443/a.exe\n\n\nD41D8CD98F00B204E9800998ECF8427E"), FromText("2.0\r\r\n")};
}

// As the download hands it over: the received bytes in the ANSI code page.
bool FeedDescriptor(const Bytes& input, std::string& fault) {
    const std::wstring text = fw::FromCodePage(std::string(input.begin(), input.end()), CP_ACP);
    const UpdateDescriptor descriptor = ParseUpdateDescriptor(text);
    for (const std::wstring* field : {&descriptor.version, &descriptor.downloadUrl, &descriptor.md5}) {
        if (field->size() > text.size()) return Fault(fault, "a field longer than the text");
        if (field->find_first_of(L"\r\n") != std::wstring::npos) return Fault(fault, "a field holding a line break");
    }
    IsOlderVersion(L"1.0.52", descriptor.version);
    return true;
}

std::vector<Bytes> PlainProfileSeeds() { return ProfileSeeds(CKVTKeyFile::PlainMarker); }
std::vector<Bytes> ScrambledProfileSeeds() { return ProfileSeeds(CKVTKeyFile::ScrambledMarker); }

}  // namespace

const std::wstring& FuzzScratchFolder() {
    static const std::wstring folder = [] {
        wchar_t temp[MAX_PATH + 1] = {};
        std::wstring path(temp, ::GetTempPathW(MAX_PATH + 1, temp));
        path += fw::Format(L"ebx-fuzz-%lu", ::GetCurrentProcessId());
        ::CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }();
    return folder;
}

void RemoveFuzzScratchFolder() { DeletePath(FuzzScratchFolder()); }

const std::vector<FuzzTarget>& FuzzTargets() {
    static const std::vector<FuzzTarget> targets = {
        {"profile-plain", PlainProfileSeeds, 64 * 1024, FeedProfile},
        {"profile-scrambled", ScrambledProfileSeeds, 64 * 1024, FeedProfile},
        {"card-index", CardIndexSeeds, 256 * 1024, FeedCardIndex},
        {"card-lookup", LookupSeeds, 64 * 1024, FeedLookup},
        {"measure", MeasureSeeds, 4096, FeedMeasure},
        {"reader-text", ReaderSeeds, 16 * 1024, FeedReader},
        {"tester-reply", TesterSeeds, 1024, FeedTester},
        {"restarter-command", RestarterSeeds, 8192, FeedRestarter},
        {"terminal-command", TerminalCommandSeeds, 8192, FeedTerminalCommand},
        {"version", VersionSeeds, 1024, FeedVersion},
        {"update-descriptor", DescriptorSeeds, 8192, FeedDescriptor},
    };
    return targets;
}
