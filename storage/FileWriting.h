#pragma once
// Whole-file writes that either leave the complete content on disk or no file.
#include "framework/Win32.h"

#include <cstddef>
#include <string>

enum class NewFileResult {
    Written,
    NotCreated,   // the file could not be made at all; GetLastError tells why
    WriteFailed,  // made, but not every byte reached the disk; the partial file is gone
};

// Creates (or truncates) `path` exclusively, writes `size` bytes, flushes and closes it.
// On a failure after the file was created the partial file is deleted, so a short write
// is never mistaken for a whole one.
NewFileResult CreateWholeFile(const std::wstring& path, const void* data, size_t size);
// The same, true only when the file was written whole.
bool WriteNewFile(const std::wstring& path, const void* data, size_t size);

// Replaces the whole content of an open file by `size` bytes from its start, cuts it there
// and flushes it. The room is taken first, so a full disk fails it before the old content
// is touched; a crash in the middle is not survived: for callers that cannot replace.
bool RewriteOpenFile(HANDLE file, const void* data, size_t size);
