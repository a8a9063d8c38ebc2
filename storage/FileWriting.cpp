#include "storage/FileWriting.h"

#include "framework/Handles.h"
#include "framework/Win32.h"

namespace {

bool WriteAll(HANDLE file, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool WriteNewFile(const std::wstring& path, const void* data, size_t size) {
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    bool ok = WriteAll(file.get(), data, size);
    ok = ::FlushFileBuffers(file.get()) && ok;
    // A network share may report a delayed write failure only when the handle closes.
    ok = ::CloseHandle(file.release()) && ok;
    if (!ok) ::DeleteFileW(path.c_str());
    return ok;
}
