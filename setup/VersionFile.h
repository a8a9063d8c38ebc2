#pragma once
// The installed program's version file "\Version" (an INI file, section "Product").
#include <string>

// The "Build" value; empty when the file or the key is missing.
std::wstring ReadBuild(const std::wstring& versionFile);
