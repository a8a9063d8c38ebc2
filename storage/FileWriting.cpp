#include "storage/FileWriting.h"

#include "framework/Handles.h"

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

NewFileResult CreateWholeFile(const std::wstring& path, const void* data, size_t size) {
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return NewFileResult::NotCreated;
    bool ok = WriteAll(file.get(), data, size);
    ok = ::FlushFileBuffers(file.get()) && ok;
    // A network share may report a delayed write failure only when the handle closes.
    ok = ::CloseHandle(file.release()) && ok;
    if (ok) return NewFileResult::Written;
    ::DeleteFileW(path.c_str());
    return NewFileResult::WriteFailed;
}

bool WriteNewFile(const std::wstring& path, const void* data, size_t size) {
    return CreateWholeFile(path, data, size) == NewFileResult::Written;
}

bool RewriteOpenFile(HANDLE file, const void* data, size_t size) {
    LARGE_INTEGER length{};
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!::GetFileSizeEx(file, &length)) return false;
    if (length.QuadPart < end.QuadPart &&
        !(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file) && ::FlushFileBuffers(file))) {
        return false;
    }
    const LARGE_INTEGER start{};
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteAll(file, data, size) && ::SetEndOfFile(file) &&
           ::FlushFileBuffers(file);
}
