#pragma once
// The in-memory card index of one database connection: the terminal's local copy of
// the database's "\database.$id", unscrambled, with a cursor over its records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The record under the cursor. Records sit at odd and even offsets alike, so the
// fields are decoded on demand rather than handed out as pointers into the data.
class CardRecordView {
public:
    std::uint8_t Kind() const;
    std::int32_t EmployeeId() const;
    std::uint64_t CardNumber() const;
    // Path of the folder relative to the database folder.
    std::wstring Text1() const;
    // Employee's name, or a group folder's own name.
    std::wstring Text2() const;

    std::uint32_t Offset() const { return offset_; }
    std::uint32_t Length() const { return length_; }

private:
    friend class CardIndex;
    const std::uint8_t* record_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t length_ = 0;
    std::uint32_t text1_ = 0;
    std::uint32_t text2_ = 0;
};

class CardIndex {
public:
    explicit CardIndex(std::wstring folder = {});
    CardIndex(const CardIndex&) = delete;
    CardIndex& operator=(const CardIndex&) = delete;
    // Moving keeps the data's buffer, so a record view stays valid in the new owner.
    CardIndex(CardIndex&&) noexcept = default;
    CardIndex& operator=(CardIndex&&) noexcept = default;

    const std::wstring& Folder() const { return folder_; }

    // Loads folder + "\" + fileName; an unreadable file or another version leaves it empty.
    void Load(const std::wstring& fileName);
    // Loads again when the file is later than the loaded data.
    void ReloadIfChanged(const std::wstring& fileName);
    // Loads unless the loaded data is the file as it is now (same modification time and
    // size): for an index kept from an earlier list, so that it reads as a fresh load would.
    void LoadUnlessUnchanged(const std::wstring& fileName);
    // Frees the data: nothing is loaded any more.
    void Unload();

    std::uint32_t Size() const { return size_; }
    bool HasData() const { return size_ != 0 && !data_.empty(); }
    const std::uint8_t* Data() const { return data_.empty() ? nullptr : data_.data(); }
    // Local last-modification time of the loaded file as an OLE automation date.
    double FileTime() const { return fileTime_; }
    bool FileTimeValid() const { return fileTimeValid_; }

    // Puts the cursor on the first record; false when there is none.
    bool FirstRecord();
    // Moves the cursor on; false (the cursor stays) at the end of the walk or at a
    // damaged record, which ends the walk too.
    bool NextRecord();
    const CardRecordView& Record();

private:
    bool PlaceAt(std::uint32_t offset);
    void Empty();

    std::wstring folder_;
    std::uint32_t size_ = 0;
    std::vector<std::uint8_t> data_;
    double fileTime_ = 0.0;
    bool fileTimeValid_ = true;
    std::unique_ptr<CardRecordView> view_;
};

// Local date and time of a file's last modification as an OLE automation date;
// false when the file's status cannot be read.
bool FileLocalTime(const std::wstring& path, double& oleDate);
