#include "storage/FileOperations.h"

#include <algorithm>

namespace {

// Silent, no confirmation, no confirmation for new folders, no error dialog.
constexpr FILEOP_FLAGS kSilentFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
static_assert(kSilentFlags == 0x0614);

// Folder picker: new dialog style, an edit box for typing a path, file-system folders only.
constexpr UINT kBrowseFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_RETURNONLYFSDIRS;
static_assert(kBrowseFlags == 0x51);

constexpr int kPathMax = MAX_PATH;

// The shell reads a list of paths ended by an empty one. A NUL inside the text would
// smuggle in a second path (a database folder read from a file deleting another tree),
// so such a path is refused rather than cut.
bool ToShellList(const std::wstring& path, std::wstring& list) {
    if (path.find(L'\0') != std::wstring::npos) return false;
    list = path;
    list.push_back(L'\0');  // the string's own terminator makes the second one
    return true;
}

int RunShellOperation(UINT operation, const std::wstring& from, const std::wstring* to) {
    std::wstring fromList;
    std::wstring toList;
    if (!ToShellList(from, fromList) || (to && !ToShellList(*to, toList))) return ERROR_INVALID_NAME;
    SHFILEOPSTRUCTW op{};
    op.wFunc = operation;
    op.pFrom = fromList.c_str();
    op.pTo = to ? toList.c_str() : nullptr;
    op.fFlags = kSilentFlags;
    return ::SHFileOperationW(&op);
}

bool IsExistingFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class ComApartment {
public:
    ComApartment() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (initialised_) ::CoUninitialize();
    }

private:
    bool initialised_;
};

}  // namespace

int DeletePath(const std::wstring& path) { return RunShellOperation(FO_DELETE, path, nullptr); }

int CopyPath(const std::wstring& from, const std::wstring& to) { return RunShellOperation(FO_COPY, from, &to); }

// The shell's rename refuses an existing target, yet settings and log files are renamed
// onto their older generation on purpose: a file replaces its target, a folder goes
// through the shell.
int RenamePath(const std::wstring& from, const std::wstring& to) {
    if (from.find(L'\0') == std::wstring::npos && to.find(L'\0') == std::wstring::npos && IsExistingFile(from)) {
        return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0
                                                                                  : static_cast<int>(::GetLastError());
    }
    return RunShellOperation(FO_RENAME, from, &to);
}

bool PathExists(const std::wstring& path) {
    if (path.empty() || path.size() >= kPathMax) return false;
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ParentFolderOf(const std::wstring& path) {
    std::wstring converted = path;
    std::replace(converted.begin(), converted.end(), L'/', L'\\');
    const size_t slash = converted.rfind(L'\\');
    if (slash == std::wstring::npos || slash == 0) return converted;
    converted.resize(slash);
    return converted;
}

std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& ext) {
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return {};
    return path.substr(0, dot + 1) + ext;
}

std::wstring BrowseForFolder(const std::wstring& title, HWND owner) {
    ComApartment apartment;
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = kBrowseFlags;
    PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&info);
    if (!item) return {};
    wchar_t path[kPathMax] = {};
    const bool hasPath = ::SHGetPathFromIDListW(item, path);
    ::CoTaskMemFree(item);
    return hasPath ? std::wstring(path) : std::wstring();
}
