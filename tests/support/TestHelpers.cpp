#include "tests/support/TestHelpers.h"

#include "framework/GdiplusSession.h"
#include "framework/Handles.h"
#include "framework/WideFormat.h"

#include <knownfolders.h>

#include <memory>
#include <sstream>
#include <vector>

namespace testing_support {

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (::GetTickCount64() >= deadline) return false;
        // Keep this thread's own windows (if any) responsive while waiting.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(pollMs);
    }
}

std::wstring ParentFolder(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring BinFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return ParentFolder(path);
}

std::wstring MakeTempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"ebx-" + name + fw::Format(L"-%lu", ::GetCurrentProcessId());
    WipeFolder(folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring PrepareProgramFolder(const std::wstring& name, const std::vector<std::wstring>& files) {
    const std::wstring folder = MakeTempFolder(name);
    for (const auto& file : files) {
        const std::wstring from = BinFolder() + L"\\" + file;
        const std::wstring to = folder + L"\\" + file;
        ::CreateDirectoryW(ParentFolder(to).c_str(), nullptr);  // "gfx\\..." and the like
        if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return {};
    }
    return folder;
}

std::wstring DataFolderPath() {
    PWSTR programData = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData))) folder = programData;
    ::CoTaskMemFree(programData);
    return folder + L"\\Korvath\\Ebrodex";
}

bool WipeFolder(const std::wstring& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    std::wstring from = folder;
    from.push_back(L'\0');  // double-NUL list of one path
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    return ::SHFileOperationW(&op) == 0 && ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

unsigned long long ProcessExitTicks(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<unsigned long long>(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::wstring ReadUtf16File(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
}

bool WaitForFile(const std::wstring& path, DWORD timeoutMs) {
    return WaitUntil([&] { return FileExists(path); }, timeoutMs);
}

bool WaitForFileContaining(const std::wstring& path, const std::wstring& text, DWORD timeoutMs) {
    LiveLog log(path);
    return WaitUntil([&] { return log.Text().find(text) != std::wstring::npos; }, timeoutMs, 50);
}

LiveLog::Stamp LiveLog::Look() const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Only the file's attributes: no handle that the writer's open could collide with.
    if (!::GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return {};
    return {true, (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
            (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                data.ftLastWriteTime.dwLowDateTime};
}

const std::wstring& LiveLog::Text() {
    constexpr ULONGLONG kSettleMs = 100;
    const Stamp now = Look();
    const ULONGLONG tick = ::GetTickCount64();
    if (hasRead_ && now == read_) return text_;
    if (!hasSeen_ || !(now == seen_)) {
        seen_ = now;
        seenAt_ = tick;
        hasSeen_ = true;
        return text_;
    }
    if (tick - seenAt_ < kSettleMs) return text_;
    text_ = now.exists ? ReadUtf16File(path_) : std::wstring();
    read_ = now;
    hasRead_ = true;
    return text_;
}

bool KeepMaximized(HWND window, DWORD stableMs, DWORD timeoutMs) {
    ULONGLONG zoomedSince = 0;
    return WaitUntil(
        [&] {
            if (!::IsWindow(window)) return false;
            if (!::IsZoomed(window)) {
                ::ShowWindowAsync(window, SW_SHOWMAXIMIZED);
                zoomedSince = 0;
                return false;
            }
            if (zoomedSince == 0) zoomedSince = ::GetTickCount64();
            return ::GetTickCount64() - zoomedSince >= stableMs;
        },
        timeoutMs, 100);
}

namespace {

bool PngEncoder(CLSID& clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(encoders[i].MimeType, L"image/png") == 0) {
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SaveScreenshot(const std::wstring& pngPath) {
    fw::GdiplusSession gdiplus;
    if (!gdiplus.Startup(false)) return false;
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    fw::ScopedGetDc screen(nullptr);
    fw::UniqueMemDc memory(::CreateCompatibleDC(screen.get()));
    fw::UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    bool saved = false;
    {
        fw::ScopedSelect select(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
    }
    {
        Gdiplus::Bitmap image(bitmap.get(), nullptr);
        CLSID png;
        saved = PngEncoder(png) && image.Save(pngPath.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    return saved;
}

std::wstring Utf8ToWide(const std::string& text) { return fw::FromCodePage(text, CP_UTF8); }
std::string WideToUtf8(const std::wstring& text) { return fw::ToCodePage(text, CP_UTF8); }

}  // namespace testing_support
