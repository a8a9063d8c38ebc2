#pragma once
// Versions written as decimal numbers separated by "." ("1.0.52"): at most the first
// three numbers count, a missing one counts as 0.
#include <array>
#include <cstdint>
#include <string>

using VersionTriple = std::array<std::int32_t, 3>;

// Tokens between dots (runs of dots give no empty tokens), each read by its leading
// decimal integer (white space and a sign allowed, none gives 0).
VersionTriple ParseVersion(const std::wstring& version);
// True when version a is lower than version b; equal versions are not older.
bool IsOlderVersion(const std::wstring& a, const std::wstring& b);
