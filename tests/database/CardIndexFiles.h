#pragma once
// Card index files and folders for the database tests.
#include "admin/indexer/CardIndexWriter.h"

#include <string>
#include <vector>

// A new empty folder for one test, removed with everything in it.
class TestFolder {
public:
    explicit TestFolder(const std::wstring& name);
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder();
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

std::vector<CardIndexRecord> ThreeRecords();
// Sets a file's last-modification time to the run's start plus the given seconds.
bool SetModifiedIn(const std::wstring& path, long long seconds);
bool SameModificationTime(const std::wstring& a, const std::wstring& b);
