#pragma once
// Two complete versions of one profile file, written in turn by the writer process;
// a reader checks that what it finds is exactly one of them.
#include "storage/CKVTKeyFile.h"

#include <string>

namespace save_versions {

inline constexpr int kKeyCount[2] = {30, 45};

inline std::wstring Key(int index) { return L"Key" + std::to_wstring(index); }

inline std::wstring Value(int version, int index) {
    return (version == 0 ? L"first value " : L"second, longer value ") + std::to_wstring(index);
}

inline void SetVersion(CKVTKeyFile& file, int version) {
    file.SetValue(L"Version", std::to_wstring(version), CKVTKeyFile::ScrambledMarker);
    for (int i = 0; i < kKeyCount[1]; ++i) {
        file.SetValue(Key(i), i < kKeyCount[version] ? Value(version, i) : L"", CKVTKeyFile::ScrambledMarker);
    }
}

// The version the file holds whole, or -1 when it holds neither completely.
inline int WholeVersionIn(CKVTKeyFile& file) {
    std::wstring text;
    if (!file.GetValue(L"Version", text) || (text != L"0" && text != L"1")) return -1;
    const int version = text == L"0" ? 0 : 1;
    for (int i = 0; i < kKeyCount[1]; ++i) {
        std::wstring value;
        const bool present = file.GetValue(Key(i), value);
        if (present != (i < kKeyCount[version]) || (present && value != Value(version, i))) return -1;
    }
    return version;
}

}  // namespace save_versions
