#pragma once
// The installed program's version file "\Version": an INI file made by the installation,
// section "Product" with "Build" (the installed version) and "Link" (the address of the
// internet update descriptor).
#include <string>

// The "Build" value; empty when the file or the key is missing.
std::wstring ReadBuild(const std::wstring& versionFile);
// The "Link" value; empty when the file or the key is missing.
std::wstring ReadLink(const std::wstring& versionFile);
