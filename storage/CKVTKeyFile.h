#pragma once
// Key=value profile file: UTF-16 lines "key=value", read whole, changed in memory
// and written back whole, in a plain or a scrambled form.
#include "framework/Handles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CKVTKeyFile {
public:
    // First two bytes of a file: which form the text after them is stored in.
    static constexpr uint32_t PlainMarker = 0xFEFF;
    static constexpr uint32_t ScrambledMarker = 0x005E;

    CKVTKeyFile() = default;
    CKVTKeyFile(const CKVTKeyFile&) = delete;
    CKVTKeyFile& operator=(const CKVTKeyFile&) = delete;
    virtual ~CKVTKeyFile();

    virtual bool Open(const std::wstring& path, unsigned tries, unsigned waitMs);
    virtual bool WriteValue(const std::wstring& key, const std::wstring& value, const std::wstring& path,
                            uint32_t marker);
    virtual bool SetValue(const std::wstring& key, const std::wstring& value, uint32_t marker);
    virtual size_t Scramble(wchar_t* buffer, size_t count);

    bool GetValue(const std::wstring& key, std::wstring& value) const;
    bool Save();
    bool SaveRetry(unsigned tries, unsigned waitMs);
    void Clear();
    bool ReadValue(const std::wstring& key, std::wstring& value, const std::wstring& path);

    // What the file holds, read once and not kept: a profile, nothing (missing, or too short
    // to hold a marker), or content of another kind, which no save overwrites. Unavailable:
    // it exists but cannot be opened for reading now.
    enum class Content { Profile, Nothing, NotAProfile, Unavailable };
    Content Inspect(const std::wstring& path);

    // Whether the last successful save wrote the file in place instead of replacing it
    // (no temporary file could be made beside it, or the folder refuses the replace): such
    // a save is not proof against a crash in its middle. The caller decides about a log line.
    bool SavedInPlace() const { return savedInPlace_; }

    using Entry = std::pair<std::wstring, std::wstring>;
    using Entries = std::vector<Entry>;

    // The file's content as a save finds it while it holds the file against every other
    // saver: what a decision reads and changes.
    class HeldContent {
    public:
        explicit HeldContent(Entries& entries) : entries_(entries) {}
        // The first entry's value without regard to case; empty when there is none.
        std::wstring Get(const std::wstring& key) const;
        void Set(const std::wstring& key, const std::wstring& value);

    private:
        Entries& entries_;
    };
    using Decision = std::function<void(HeldContent&)>;
    // Changes that depend on what the file holds (a counter, the newer of two dates) are
    // decided at the save, on the content it re-reads under its hold, after the plain
    // changes of SetValue; a save that has to wait for another saver decides again on what
    // that one left. The decision may run several times and must depend on the content
    // alone. The object's form becomes `marker`.
    bool SetDecision(uint32_t marker, Decision decide);

private:
    enum class ReadResult { Loaded, Missing, Empty, Unreadable };
    enum class SaveResult { Saved, Failed, Refused, NoTempFile };

    fw::UniqueFile OpenForReading(unsigned tries, unsigned waitMs, DWORD share, DWORD& error) const;
    ReadResult ReadEntries(HANDLE file, Entries& entries, uint32_t& marker);
    bool MergeChanges(HANDLE file, Entries& merged);
    SaveResult SaveReplacing(Entries& merged);
    SaveResult SaveInPlace(Entries& merged);
    bool BuildText(const Entries& entries, std::vector<wchar_t>& text);
    void Discard();

    uint32_t marker_ = 0;
    std::wstring path_;
    bool modified_ = false;
    Entries entries_;
    // The keys SetValue changed since the last save, with their new values: a save re-reads
    // the file and applies only these over what it finds, so neither a file that could not
    // be read nor another program's change since our Open is overwritten.
    Entries changes_;
    Decision decision_;
    bool loaded_ = false;
    bool savedInPlace_ = false;
};
