#include "admin/publish/CUpdatePublisher.h"

#include "framework/WideFormat.h"
#include "framework/Win32.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "storage/FileWriting.h"
#include "update/CMd5.h"
#include "update/InstallerScript.h"

#include <shlobj.h>

namespace {

constexpr wchar_t kDescriptionName[] = L"\\ebrodex.lanupdate";

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4] = {};
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    std::wstring result = length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : path;
    while (result.size() > 3 && (result.back() == L'\\' || result.back() == L'/')) result.pop_back();
    return result;
}

// Written beside and renamed over the old one.
bool ReplaceFile(const std::wstring& target, const std::string& bytes) {
    const std::wstring part = target + L".part";
    if (!WriteNewFile(part, bytes.data(), bytes.size())) return false;
    if (::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    ::DeleteFileW(part.c_str());
    return false;
}

bool CopyAside(const std::wstring& source, const std::wstring& target) {
    const std::wstring part = target + L".part";
    if (!::CopyFileW(source.c_str(), part.c_str(), FALSE)) return false;
    if (::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    ::DeleteFileW(part.c_str());
    return false;
}

}  // namespace

std::wstring CUpdatePublisher::FileVersionOf(const std::wstring& path) {
    DWORD unused = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &unused);
    if (size == 0) return {};
    std::string data(size, '\0');
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != VS_FFI_SIGNATURE)
        return {};
    // The terminal compares the first three numbers only.
    return fw::Format(L"%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                      HIWORD(info->dwFileVersionLS));
}

std::string CUpdatePublisher::DescriptionBytes(const std::wstring& version, const std::wstring& fileName,
                                               const std::wstring& md5) {
    const std::wstring text = L"version=" + version + L"\r\nfilename=" + fileName + L"\r\nmd5=" + md5 + L"\r\n";
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

CUpdatePublisher::Result CUpdatePublisher::Refuse(const std::wstring& line) {
    lines_.push_back(line);
    return Result::Refused;
}

CUpdatePublisher::Result CUpdatePublisher::Fail(const std::wstring& line) {
    lines_.push_back(line);
    return Result::Failed;
}

CUpdatePublisher::Result CUpdatePublisher::Publish(const std::wstring& installer, const std::wstring& updateFolder) {
    lines_.clear();
    const std::wstring source = FullPath(installer);
    const std::wstring folder = FullPath(updateFolder);
    const std::wstring name = FileNameOf(source);
    if (!PathExists(source)) return Refuse(L"No such installer: " + source);
    if (!IsPlainInstallerName(name))
        return Refuse(
            L"Terminals refuse this file name (a device name, a trailing dot or space, or one of \\ / : \" & "
            L"| < > ^ % !): " +
            name);
    version_ = FileVersionOf(source);
    if (version_.empty()) return Refuse(L"The installer has no version resource: " + source);
    const int made = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        return Fail(fw::Format(L"Cannot create the update folder %s (error %d)", folder.c_str(), made));

    std::wstring previous;
    CKVTKeyFile old;
    if (old.Open(folder + kDescriptionName, 1, 0)) old.GetValue(L"version", previous);
    old.Clear();

    const std::wstring target = folder + L"\\" + name;
    const std::wstring sourceMd5 = Md5OfFile(source);
    if (sourceMd5.empty()) return Fail(L"Cannot read the installer: " + source);
    if (::_wcsicmp(FullPath(target).c_str(), source.c_str()) != 0 && !CopyAside(source, target))
        return Fail(fw::Format(L"Cannot copy the installer to %s (error %lu)", target.c_str(), ::GetLastError()));
    md5_ = Md5OfFile(target);
    if (md5_ != sourceMd5) return Fail(L"The copy in the update folder differs from the installer: " + target);
    if (!ReplaceFile(folder + kDescriptionName, DescriptionBytes(version_, name, md5_)))
        return Fail(fw::Format(L"Cannot write %s%s (error %lu)", folder.c_str(), kDescriptionName, ::GetLastError()));
    SayWhatTerminalsDo(folder, name, previous);
    return Result::Published;
}

void CUpdatePublisher::SayWhatTerminalsDo(const std::wstring& folder, const std::wstring& fileName,
                                          const std::wstring& previous) {
    lines_.push_back(L"Published " + folder + kDescriptionName + L": version=" + version_ + L" filename=" + fileName +
                     L" md5=" + md5_);
    if (!previous.empty()) lines_.push_back(L"It replaces the description of version " + previous + L".");
    lines_.push_back(L"A terminal whose update folder is " + folder + L" and whose version is older than " + version_ +
                     L" installs it at its next start: it copies " + fileName +
                     L" into its data folder, checks the copy's digest, ends, and the installer runs silently into "
                     L"the terminal's own folder and starts it again.");
    lines_.push_back(L"Terminals at version " + version_ + L" or newer leave it; a terminal on which version " +
                     version_ +
                     L" failed tries it again after 24 hours, or at once when a newer version is published.");
}
