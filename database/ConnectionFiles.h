#pragma once
// The files in the data folder that describe the terminal's database connections:
// "\connection.profile" (the ordered list of IDs) and one "\<id>.profile" per connection.
#include <string>
#include <vector>

constexpr wchar_t kConnectionListFile[] = L"\\connection.profile";
constexpr wchar_t kConnectionPathKey[] = L"Path";

// "%.8u": 1 gives "00000001".
std::wstring ConnectionIdFor(unsigned number);

// An ID names files in the data folder; one read from a file (perhaps copied from a
// global settings folder on the network) must stay a plain name there: no folders,
// drives, wildcards or dots that lead elsewhere.
bool IsPlainConnectionId(const std::wstring& id);

// folder + "\" + name, without doubling the backslash of a drive root ("C:\").
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// The IDs of "\connection.profile" in list order: keys "1", "2", ... up to the first
// missing key or the first value that is empty after trimming white space.
std::vector<std::wstring> ReadConnectionList(const std::wstring& dataFolder);
// Writes the IDs as keys 1..N and clears key N + 1, so a longer former list ends here.
bool WriteConnectionList(const std::wstring& dataFolder, const std::vector<std::wstring>& ids);

// The database folder of one connection (key "Path" of "\<id>.profile").
bool ReadConnectionPath(const std::wstring& dataFolder, const std::wstring& id, std::wstring& path);
bool WriteConnectionPath(const std::wstring& dataFolder, const std::wstring& id, const std::wstring& path);

// The lowest ID, counting from "00000001", whose "\<id>.profile" does not exist.
std::wstring NextFreeConnectionId(const std::wstring& dataFolder);

std::wstring TrimSpaces(const std::wstring& text);

// Two database folders are the same connection when their paths are equal without regard
// to case (no other normalisation: a mapped drive and its network path differ).
bool SameConnectionPath(const std::wstring& a, const std::wstring& b);
