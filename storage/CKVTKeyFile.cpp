#include "storage/CKVTKeyFile.h"

#include "framework/Handles.h"
#include "framework/Win32.h"
#include "framework/WideFormat.h"
#include "storage/FileOperations.h"
#include "storage/FolderListing.h"
#include "storage/FileWriting.h"
#include "storage/StepWatch.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace {

// The scrambled form XORs every code unit after the marker with this mask. Files are
// exchanged with other programs: the value is fixed for good, for reading and writing.
constexpr wchar_t kScrambleMask = 0x5A3C;

// Files longer than this are not profile files (and would not fit in memory anyway).
constexpr uint64_t kMaxFileBytes = 0x40000000;

constexpr wchar_t kCr = L'\r';
constexpr wchar_t kLf = L'\n';

// Suffix of the temporary file a save writes before renaming it over the target. It
// keeps the target's whole name in front, so it never matches "*.profile" or "*.$id",
// and a stale one left by a crash is found again by the pattern below.
constexpr wchar_t kTempNameFormat[] = L"%s.%lX-%lX.~kvt";
constexpr wchar_t kTempNamePattern[] = L"%s.*.~kvt";
// The file a saver holds from its re-read until after its rename (see SaveReplacing). It is
// deleted when its holder closes it, a killed holder included; the pattern above never
// matches it.
constexpr wchar_t kSaveLockFormat[] = L"%s.~kvtlock";

// Printable ASCII other than the two characters word sorting treats specially: every
// one of them weighs in a linguistic comparison, and letters differ from each other by
// more than case in every locale.
bool IsPlainAscii(wchar_t c) { return c > 0x20 && c < 0x7F && c != L'-' && c != L'\''; }

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; }

// Keys of plain ASCII that differ other than in case can never compare equal, so the
// locale's comparison (costly, and run for every entry of a look-up) is left out for them.
bool DifferBeyondCase(const std::wstring& a, const std::wstring& b) {
    bool differ = a.size() != b.size();
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        if (i < a.size() && !IsPlainAscii(a[i])) return false;
        if (i < b.size() && !IsPlainAscii(b[i])) return false;
        if (i < a.size() && i < b.size() && AsciiLower(a[i]) != AsciiLower(b[i])) differ = true;
    }
    return differ;
}

// Keys are equal without regard to case by the user's locale, which the application selects.
bool KeysEqual(const std::wstring& a, const std::wstring& b) {
    if (a == b) return true;
    if (DifferBeyondCase(a, b)) return false;
    return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                            static_cast<int>(b.size())) == CSTR_EQUAL;
}

CKVTKeyFile::Entry* FindEntry(CKVTKeyFile::Entries& entries, const std::wstring& key) {
    for (auto& entry : entries) {
        if (KeysEqual(entry.first, key)) return &entry;
    }
    return nullptr;
}

void Assign(CKVTKeyFile::Entries& entries, const std::wstring& key, const std::wstring& value) {
    if (auto* entry = FindEntry(entries, key)) {
        entry->second = value;
    } else {
        entries.emplace_back(key, value);
    }
}

std::wstring LfToCrLf(const wchar_t* begin, const wchar_t* end) {
    const size_t breaks = std::count(begin, end, kLf);
    if (breaks == 0) return std::wstring(begin, end);
    std::wstring value;
    value.reserve((end - begin) + breaks);
    for (const wchar_t* p = begin; p != end; ++p) {
        if (*p == kLf) value.push_back(kCr);
        value.push_back(*p);
    }
    return value;
}

// A value is stored on one line: every line break becomes a single LF. CRs directly in
// front of an LF go with it, so that no CR LF (which would end the line) is left behind.
void AppendAsOneLine(std::vector<wchar_t>& text, const std::wstring& value) {
    const size_t start = text.size();
    for (const wchar_t c : value) {
        if (c == kLf) {
            while (text.size() > start && text.back() == kCr) text.pop_back();
        }
        text.push_back(c);
    }
}

bool StartsWith(const wchar_t* begin, const wchar_t* end, const wchar_t* prefix) {
    for (; *prefix; ++prefix, ++begin) {
        if (begin == end || *begin != *prefix) return false;
    }
    return true;
}

void ParseLine(const wchar_t* begin, const wchar_t* end, CKVTKeyFile::Entries& entries) {
    if (begin == end || StartsWith(begin, end, L"//") || StartsWith(begin, end, L";")) return;
    const wchar_t* equals = begin;
    while (equals != end && *equals != L'=') ++equals;
    if (equals == end || equals == begin) return;
    entries.emplace_back(std::wstring(begin, equals), LfToCrLf(equals + 1, end));
}

void ParseText(const wchar_t* begin, const wchar_t* end, CKVTKeyFile::Entries& entries) {
    const wchar_t* lineStart = begin;
    for (const wchar_t* p = begin; p != end; ++p) {
        if (*p == kCr && p + 1 != end && p[1] == kLf) {
            ParseLine(lineStart, p, entries);
            lineStart = p + 2;
            ++p;
        }
    }
    if (lineStart != end) ParseLine(lineStart, end, entries);
}

bool ReadAll(HANDLE file, void* buffer, uint64_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        if (!::ReadFile(file, bytes, static_cast<DWORD>(size), &got, nullptr) || got == 0) return false;
        bytes += got;
        size -= got;
    }
    return true;
}

bool IsMissingFileError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Why a temporary file could not be made beside the target that writing the target itself
// may get past: a name longer than the system takes (the temporary name is longer than the
// target's), or a folder that lets files be written but not created. A full disk is not
// among them: writing in place there could leave half a file.
bool CannotHaveATempFile(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME ||
           IsMissingFileError(error);
}

// Savers of one file lock this byte, far beyond any content, so that only one at a time
// goes from its re-read to its rename; readers never touch it. The lock goes with the handle.
bool LockForSaving(HANDLE file) {
    OVERLAPPED at{};
    at.OffsetHigh = 0x100;  // 1 TiB
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

enum class SaveLock { Held, Busy, CannotBeMade, Failed };

// The save lock of `path`: its file opened with no sharing, to be deleted when it closes.
// Another saver holding it (or its file still on its way out) is Busy; a folder where the
// file cannot be made is one where no temporary file can be made either.
SaveLock TakeSaveLock(const std::wstring& path, fw::UniqueFile& lock) {
    const std::wstring name = fw::Format(kSaveLockFormat, path.c_str());
    // Access denied is also what opening a lock file that its holder is just deleting gives,
    // and a moment later that file is gone. Only a refusal that stays while no lock file is
    // there, try after try, is the folder's: a save that took it for that would write in
    // place while another saver's rename is still to come.
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        lock.reset(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (lock) return SaveLock::Held;
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return SaveLock::Busy;
        if (error != ERROR_ACCESS_DENIED) return CannotHaveATempFile(error) ? SaveLock::CannotBeMade : SaveLock::Failed;
        const bool absent =
            ::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissingFileError(::GetLastError());
        if (!absent) return SaveLock::Busy;
        if (attempt == kTries) return SaveLock::CannotBeMade;
        ::Sleep(1);
    }
}

// The target may be written with no sharing, but not deleted: the folder's rights refuse
// the replace, not another program holding the file.
bool DeleteRefusedButWriteAllowed(const std::wstring& path) {
    fw::UniqueFile deletable(
        ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (deletable || ::GetLastError() != ERROR_ACCESS_DENIED) return false;
    fw::UniqueFile writable(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return writable.valid();
}

std::wstring TempPathFor(const std::wstring& path) {
    static std::atomic<unsigned long> counter{0};
    return fw::Format(kTempNameFormat, path.c_str(), ::GetCurrentProcessId(), ++counter);
}

// Another writer's temporary file is younger than this while it is being written and
// renamed; one older than this was left by a crash. Age is all that can tell them apart:
// a process ID means nothing on a share that other computers write to.
constexpr ULONGLONG kStaleTempAge = 60ull * 10000000;  // 100 ns units

ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// Temporary files of earlier saves of `path` that a crash left behind.
void DeleteStaleTempFiles(const std::wstring& path) {
    const std::wstring folder = ParentFolderOf(path);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ForEachEntry(fw::Format(kTempNamePattern, path.c_str()), [&](const WIN32_FIND_DATAW& found) {
        const bool stale = Ticks(found.ftLastWriteTime) + kStaleTempAge < Ticks(now);
        if (stale && !IsFolderEntry(found)) ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        return true;
    });
}

}  // namespace

CKVTKeyFile::~CKVTKeyFile() {
    Save();
    Clear();
}

bool CKVTKeyFile::Open(const std::wstring& path, unsigned tries, unsigned waitMs) {
    if (path.empty()) return false;
    // The previous file's changes get their one chance here; after that none of its
    // entries may leak into the file opened now.
    Save();
    Discard();
    path_ = path;
    DWORD error = ERROR_SUCCESS;
    const fw::UniqueFile file = OpenForReading(tries, waitMs, FILE_SHARE_READ, error);
    loaded_ = file && ReadEntries(file.get(), entries_, marker_) == ReadResult::Loaded;
    return loaded_;
}

// A reader lets other readers read along (share FILE_SHARE_READ); writers are kept out
// until the handle is closed.
fw::UniqueFile CKVTKeyFile::OpenForReading(unsigned tries, unsigned waitMs, DWORD share, DWORD& error) const {
    fw::UniqueFile file;
    for (unsigned attempt = 0; attempt < tries && !file; ++attempt) {
        if (attempt > 0) ::Sleep(waitMs);
        file.reset(
            ::CreateFileW(path_.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) error = ::GetLastError();
    }
    return file;
}

// Reads the whole file from its start. The file may come from a share and hold anything:
// whatever it takes to read it that cannot be had (memory above all) makes it unreadable,
// never an error that reaches the caller.
CKVTKeyFile::ReadResult CKVTKeyFile::ReadEntries(HANDLE file, Entries& entries, uint32_t& marker) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) return ReadResult::Unreadable;
    const uint64_t length = static_cast<uint64_t>(size.QuadPart) & ~uint64_t{1};
    if (length > kMaxFileBytes) return ReadResult::Unreadable;
    if (length < 2) return ReadResult::Empty;
    try {
        // One unit more than the file holds, so the text always ends in a NUL.
        const size_t units = static_cast<size_t>(length / 2);
        std::vector<wchar_t> text(units + 1);
        if (!ReadAll(file, text.data(), length)) return ReadResult::Unreadable;
        if (text[0] != PlainMarker && text[0] != ScrambledMarker) {
            marker = 0;
            return ReadResult::Unreadable;
        }
        Entries found;
        if (text[0] == ScrambledMarker) Scramble(text.data() + 1, units - 1);
        ParseText(text.data() + 1, text.data() + units, found);
        marker = text[0];
        entries = std::move(found);
        return ReadResult::Loaded;
    } catch (const std::exception&) {
        return ReadResult::Unreadable;
    }
}

bool CKVTKeyFile::GetValue(const std::wstring& key, std::wstring& value) const {
    if (path_.empty() || key.empty()) return false;
    for (const auto& entry : entries_) {
        if (KeysEqual(entry.first, key)) {
            value = entry.second;
            return true;
        }
    }
    value.clear();
    return false;
}

std::wstring CKVTKeyFile::HeldContent::Get(const std::wstring& key) const {
    const Entry* entry = FindEntry(entries_, key);
    return entry ? entry->second : std::wstring();
}

void CKVTKeyFile::HeldContent::Set(const std::wstring& key, const std::wstring& value) { Assign(entries_, key, value); }

bool CKVTKeyFile::SetDecision(uint32_t marker, Decision decide) {
    if (path_.empty() || marker == 0 || !decide) return false;
    marker_ = marker;
    decision_ = std::move(decide);
    modified_ = true;
    return true;
}

bool CKVTKeyFile::SetValue(const std::wstring& key, const std::wstring& value, uint32_t marker) {
    if (path_.empty() || key.empty() || marker == 0) return false;
    marker_ = marker;
    Assign(entries_, key, value);
    Assign(changes_, key, value);
    modified_ = true;
    return true;
}

// A save never writes the object's whole view: it reads the file as it is now and puts
// only this object's changes over it, so a key that another program changed since our
// Open keeps its new value, and a file that cannot be read is not overwritten.
bool CKVTKeyFile::Save() {
    if (!modified_) return true;
    if (path_.empty() || marker_ == 0) return false;
    // Held to the end of the save, whichever way it goes (see SaveReplacing). Busy: the
    // caller tries again. A folder that cannot have the lock cannot have a temporary file.
    fw::UniqueFile lock;
    const SaveLock locked = TakeSaveLock(path_, lock);
    if (locked == SaveLock::Busy || locked == SaveLock::Failed) return false;
    Entries merged;
    SaveResult result = locked == SaveLock::Held ? SaveReplacing(merged) : SaveResult::NoTempFile;
    // A refused replace is a reader that has not let go yet (the caller tries again), or a
    // folder that does not grant the right to delete the file: only then in place.
    if (result == SaveResult::Refused && !DeleteRefusedButWriteAllowed(path_)) result = SaveResult::Failed;
    const bool inPlace = result == SaveResult::Refused || result == SaveResult::NoTempFile;
    if (inPlace) result = SaveInPlace(merged);
    lock.reset();
    if (result != SaveResult::Saved) return false;
    if (!inPlace) DeleteStaleTempFiles(path_);
    entries_ = std::move(merged);
    savedInPlace_ = inPlace;
    modified_ = false;
    loaded_ = true;
    changes_.clear();
    decision_ = nullptr;
    return true;
}

// The file as it is now with this object's changes over it. A file without content
// (missing, or too short to be a profile file) gives what this object last loaded.
bool CKVTKeyFile::MergeChanges(HANDLE file, Entries& merged) {
    uint32_t fileMarker = 0;
    ReadResult result = ReadResult::Missing;
    if (file != INVALID_HANDLE_VALUE) result = ReadEntries(file, merged, fileMarker);
    if (result == ReadResult::Unreadable) return false;
    if (result != ReadResult::Loaded && loaded_) merged = entries_;
    try {
        for (const auto& [key, value] : changes_) Assign(merged, key, value);
        if (decision_) {
            HeldContent content(merged);
            decision_(content);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The new content goes to a temporary file beside the target, which is then renamed over
// it in one step: readers on other computers see the old file or the new one, never a
// half-written one. The file stays open and locked from the re-read until just before the
// rename: a competing writer can neither take the lock meanwhile (and build on what we are
// about to replace) nor rename over it, and tries again; readers read on. The file has to
// be closed before the rename, and a whole save of another writer could fit between the two
// and be renamed over; so savers also hold the save lock, a file of its own beside the
// target, from before the re-read until after the rename. (Programs that write the file in
// place open it with no sharing, which the held file keeps out.)
CKVTKeyFile::SaveResult CKVTKeyFile::SaveReplacing(Entries& merged) {
    DWORD error = ERROR_SUCCESS;
    fw::UniqueFile held = OpenForReading(1, 0, FILE_SHARE_READ, error);
    if (!held && !IsMissingFileError(error)) return SaveResult::Failed;
    if (held && !LockForSaving(held.get())) return SaveResult::Failed;
    merged.clear();
    std::vector<wchar_t> text;
    if (!MergeChanges(held.get(), merged) || !BuildText(merged, text)) return SaveResult::Failed;

    const std::wstring temp = TempPathFor(path_);
    switch (CreateWholeFile(temp, text.data(), text.size() * sizeof(wchar_t))) {
        case NewFileResult::Written: break;
        case NewFileResult::NotCreated:
            return CannotHaveATempFile(::GetLastError()) ? SaveResult::NoTempFile : SaveResult::Failed;
        case NewFileResult::WriteFailed: return SaveResult::Failed;
    }
    PassStep(L"profile temporary file written");
    held.reset();
    PassStep(L"profile let go for the rename");
    if (!::MoveFileExW(temp.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD refusal = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return refusal == ERROR_ACCESS_DENIED ? SaveResult::Refused : SaveResult::Failed;
    }
    PassStep(L"profile replaced");
    return SaveResult::Saved;
}

// The way the format was always written: the file itself, opened with no sharing, so
// nobody reads or writes it meanwhile; read again through that handle first, because the
// file may have changed since the failed replace.
CKVTKeyFile::SaveResult CKVTKeyFile::SaveInPlace(Entries& merged) {
    fw::UniqueFile file(::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return SaveResult::Failed;
    merged.clear();
    std::vector<wchar_t> text;
    if (!MergeChanges(file.get(), merged) || !BuildText(merged, text)) return SaveResult::Failed;
    if (!RewriteOpenFile(file.get(), text.data(), text.size() * sizeof(wchar_t))) return SaveResult::Failed;
    PassStep(L"profile rewritten in place");
    // A network share may report a delayed write failure only when the handle closes.
    return ::CloseHandle(file.release()) ? SaveResult::Saved : SaveResult::Failed;
}

bool CKVTKeyFile::BuildText(const Entries& entries, std::vector<wchar_t>& text) {
    try {
        text.push_back(static_cast<wchar_t>(marker_));
        for (const auto& [key, value] : entries) {
            if (value.empty()) continue;
            text.insert(text.end(), key.begin(), key.end());
            text.push_back(L'=');
            AppendAsOneLine(text, value);
            text.push_back(kCr);
            text.push_back(kLf);
        }
    } catch (const std::exception&) {
        return false;
    }
    if (marker_ == ScrambledMarker) Scramble(text.data() + 1, text.size() - 1);
    return true;
}

bool CKVTKeyFile::SaveRetry(unsigned tries, unsigned waitMs) {
    for (unsigned attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) ::Sleep(waitMs);
        if (Save()) {
            Clear();
            return true;
        }
    }
    return false;
}

void CKVTKeyFile::Clear() {
    path_.clear();
    entries_.clear();
    changes_.clear();
    decision_ = nullptr;
    loaded_ = false;
}

void CKVTKeyFile::Discard() {
    Clear();
    modified_ = false;
}

bool CKVTKeyFile::WriteValue(const std::wstring& key, const std::wstring& value, const std::wstring& path,
                             uint32_t marker) {
    Open(path, 1, 0);
    const bool set = SetValue(key, value, marker);
    const bool saved = Save();
    if (saved) Clear();
    return set && saved;
}

bool CKVTKeyFile::ReadValue(const std::wstring& key, std::wstring& value, const std::wstring& path) {
    if (!Open(path, 1, 0)) return false;
    const bool found = GetValue(key, value);
    if (Save()) Clear();
    return found;
}

CKVTKeyFile::Content CKVTKeyFile::Inspect(const std::wstring& path) {
    Save();
    Discard();
    path_ = path;
    DWORD error = ERROR_SUCCESS;
    const fw::UniqueFile file = OpenForReading(1, 0, FILE_SHARE_READ, error);
    Content content = Content::Unavailable;
    if (!file) {
        if (IsMissingFileError(error)) content = Content::Nothing;
    } else {
        Entries entries;
        uint32_t marker = 0;
        switch (ReadEntries(file.get(), entries, marker)) {
            case ReadResult::Loaded: content = Content::Profile; break;
            case ReadResult::Missing:
            case ReadResult::Empty: content = Content::Nothing; break;
            case ReadResult::Unreadable: content = Content::NotAProfile; break;
        }
    }
    Discard();
    return content;
}

size_t CKVTKeyFile::Scramble(wchar_t* buffer, size_t count) {
    if (!buffer) return 0;
    for (size_t i = 0; i < count; ++i) buffer[i] ^= kScrambleMask;
    return count;
}
