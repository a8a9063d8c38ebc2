#pragma once
// The internet update descriptor: a short ANSI text whose lines (split at CR and LF,
// empty lines skipped) are the offered version, the installer's address and its MD5.
#include <string>
#include <vector>

struct UpdateDescriptor {
    std::wstring version;
    std::wstring downloadUrl;
    std::wstring md5;
};

std::vector<std::wstring> SplitDescriptorLines(const std::wstring& text);
// Missing lines give empty fields; lines after the third are ignored.
UpdateDescriptor ParseUpdateDescriptor(const std::wstring& text);
