#pragma once
// Checks of what a profile file on disk holds, read back through a fresh object.
#include "storage/CKVTKeyFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

inline void ExpectValuesIn(const std::wstring& path,
                           std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> expected) {
    CKVTKeyFile file;
    ASSERT_TRUE(file.Open(path, 1, 0));
    for (const auto& [key, value] : expected) {
        std::wstring found;
        EXPECT_TRUE(file.GetValue(key, found)) << key;
        EXPECT_EQ(found, value) << key;
    }
}
