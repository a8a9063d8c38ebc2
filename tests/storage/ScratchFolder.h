#pragma once
// A fresh, empty folder for one test, removed with its content.
#include <string>

class ScratchFolder {
public:
    // In `base`, by default the temporary folder.
    explicit ScratchFolder(const std::wstring& base = {});
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};
