#include "update/UpdateDescriptor.h"

std::vector<std::wstring> SplitDescriptorLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find_first_of(L"\r\n", pos);
        const size_t stop = end == std::wstring::npos ? text.size() : end;
        if (stop > pos) lines.push_back(text.substr(pos, stop - pos));
        pos = stop + 1;
    }
    return lines;
}

UpdateDescriptor ParseUpdateDescriptor(const std::wstring& text) {
    const std::vector<std::wstring> lines = SplitDescriptorLines(text);
    UpdateDescriptor descriptor;
    if (lines.size() > 0) descriptor.version = lines[0];
    if (lines.size() > 1) descriptor.downloadUrl = lines[1];
    if (lines.size() > 2) descriptor.md5 = lines[2];
    return descriptor;
}
