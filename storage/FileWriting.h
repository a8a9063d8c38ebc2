#pragma once
// Whole-file writes that either leave the complete content on disk or no file.
#include <cstddef>
#include <string>

// Creates (or truncates) `path` exclusively, writes `size` bytes, flushes and closes it.
// True only when every step succeeded; on a failure after the file was created the
// partial file is deleted, so a short write is never mistaken for a whole one.
bool WriteNewFile(const std::wstring& path, const void* data, size_t size);
