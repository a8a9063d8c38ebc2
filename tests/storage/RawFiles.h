#pragma once
// Byte-exact file contents for the storage tests.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

bool WriteBytes(const std::wstring& path, const Bytes& bytes);
Bytes ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
std::vector<std::wstring> FolderListing(const std::wstring& folder);
// Sets a file's last-write time to the given number of seconds before now.
bool SetWrittenAgo(const std::wstring& path, unsigned seconds);

// A profile file as stored: the two marker bytes, then `text` as UTF-16LE.
Bytes ProfileBytes(uint16_t marker, const std::wstring& text);
// The text after the marker of a stored profile file, as UTF-16 units.
std::wstring ProfileText(const Bytes& bytes);
