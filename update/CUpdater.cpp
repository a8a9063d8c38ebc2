#include "update/CUpdater.h"

#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "update/CMd5.h"
#include "update/CUpdateRecord.h"
#include "update/InstallerScript.h"
#include "update/InternetRequest.h"
#include "update/UpdateDescriptor.h"
#include "update/VersionCompare.h"
#include "update/VersionFile.h"

#include <memory>
#include <new>

namespace {

constexpr DWORD kDescriptorLimit = 259;
constexpr std::uint32_t kSmallestInstaller = 1048576;  // an installer must be larger
constexpr DWORD kPieceSize = 100000;
constexpr DWORD kDestructionWaitMs = 1000;
constexpr DWORD kRestartWaitMs = 5 * 1000;
constexpr DWORD kFileRetryMs = 100;

bool AnyEmpty(std::initializer_list<const std::wstring*> values) {
    for (const std::wstring* value : values) {
        if (value->empty()) return true;
    }
    return false;
}

// The network road's copy of the installer; "del /s" in the script removes it after the run.
constexpr wchar_t kLocalInstallerName[] = L"\\autoinstall.lan.exe";

// Copied beside and renamed, so a copy cut short is never taken for the installer.
bool CopyAside(const std::wstring& source, const std::wstring& target) {
    const std::wstring part = target + L".part";
    if (!::CopyFileW(source.c_str(), part.c_str(), FALSE)) return false;
    if (::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = ::GetLastError();
    ::DeleteFileW(part.c_str());
    ::SetLastError(error);
    return false;
}

// Why the description file could not be opened, as an administrator would look for it.
std::wstring WhyUnreadable(const std::wstring& path) {
    const std::wstring folder = ParentFolderOf(path);
    if (!PathExists(folder)) return L"The update folder cannot be reached: " + folder;
    if (!PathExists(path)) return L"The update folder holds no description file: " + path;
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    unsigned char marker[2] = {};
    DWORD read = 0;
    if (!file || !::ReadFile(file.get(), marker, sizeof(marker), &read, nullptr))
        return L"The update description cannot be read: " + path;
    const bool utf16 = read == 2 && ((marker[0] == 0xFF && marker[1] == 0xFE) || (marker[0] == 0x5E && marker[1] == 0));
    if (!utf16) return L"The update description is not UTF-16 with its byte-order mark (saved as UTF-8?): " + path;
    return L"The update description cannot be read: " + path;
}

bool WriteAll(HANDLE file, const BYTE* data, DWORD size) {
    DWORD written = 0;
    return ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

// The installer file, exclusively. An earlier download that was let go of may still hold
// it until its blocked read returns: wait for it rather than fail, as long as we may.
fw::UniqueFile CreateInstallerFile(const fw::CStoppableThread::Control& control, const std::wstring& path) {
    for (;;) {
        fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file || ::GetLastError() != ERROR_SHARING_VIOLATION || control.stop.load()) return file;
        ::Sleep(kFileRetryMs);
    }
}

// The download thread's work. It holds its own copies of what it needs, so its owner
// may go away while a read is blocked. The file's digest is checked when the setup page
// opens next, not here: a download that was cut short is simply fetched again then.
void DownloadInstaller(const fw::CStoppableThread::Control& control, const std::wstring& url,
                       const std::wstring& folder) {
    if (url.empty() || folder.empty()) return;
    const std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kPieceSize]);
    if (!buffer) return;
    const std::wstring path = folder + L"\\autoinstall.exe";
    fw::UniqueFile file = CreateInstallerFile(control, path);
    if (!file) return;
    const UniqueInternet session = OpenInternetSession();
    const UniqueInternet request = OpenHttpsUrl(session.get(), url, INTERNET_FLAG_RELOAD);
    if (!request || !ContentLength(request.get())) return;
    while (!control.stop.load()) {
        DWORD read = 0;
        if (!::InternetReadFile(request.get(), buffer.get(), kPieceSize, &read) || read == 0) break;
        if (!WriteAll(file.get(), buffer.get(), read)) break;
    }
}

}  // namespace

CUpdater::~CUpdater() { download_.Stop(kDestructionWaitMs, false); }

bool CUpdater::CheckLocal(const std::wstring& versionFile, const std::wstring& lanUpdateFile,
                          const std::wstring& programFolder, const std::wstring& workFolder) {
    lanProgramFolder_ = programFolder.empty() ? programFolder_ : programFolder;
    lanWorkFolder_ = workFolder.empty() ? downloadFolder_ : workFolder;
    lanFound_ = false;
    reason_.clear();
    lanFound_ = FindLocalUpdate(versionFile, lanUpdateFile);
    return lanFound_;
}

bool CUpdater::FindLocalUpdate(const std::wstring& versionFile, const std::wstring& lanUpdateFile) {
    {
        CKVTKeyFile description;
        if (!description.Open(lanUpdateFile, 1, 0)) return NotFound(WhyUnreadable(lanUpdateFile));
        lanLocalBuild_ = ReadBuild(versionFile);
        updateFolder_ = ParentFolderOf(lanUpdateFile);
        description.GetValue(L"version", lanVersion_);
        description.GetValue(L"filename", lanFileName_);
        description.GetValue(L"md5", lanMd5_);
        description.SaveRetry(3, 1000);
    }
    if (lanVersion_.empty() || lanFileName_.empty() || lanMd5_.empty())
        return NotFound(L"The update description lacks \"version\", \"filename\" or \"md5\": " + lanUpdateFile);
    if (lanLocalBuild_.empty())
        return NotFound(L"The installed version is unknown (no \"Build\" in " + versionFile + L")");
    if (AnyEmpty({&lanProgramFolder_, &lanWorkFolder_, &updateFolder_}))
        return NotFound(L"The program or work folder is unknown");
    // The name goes into the installer script: anything but a plain file name finds nothing.
    if (!IsPlainInstallerName(lanFileName_)) return NotFound(L"The installer's file name is refused: " + lanFileName_);
    if (!IsOlderVersion(lanLocalBuild_, lanVersion_))
        return NotFound(L"The offered version " + lanVersion_ + L" is not newer than the installed version " +
                        lanLocalBuild_);
    const std::wstring held = CUpdateRecord(lanWorkFolder_).Holds(lanVersion_, CUpdateRecord::Now());
    if (!held.empty()) return NotFound(held);
    // The installer is checked and run as a copy of our own: a file swapped on the share
    // after the check would otherwise run unchecked.
    const std::wstring source = updateFolder_ + L"\\" + lanFileName_;
    const std::wstring copy = lanWorkFolder_ + kLocalInstallerName;
    if (!CopyAside(source, copy))
        return NotFound(fw::Format(L"The installer could not be copied from %s to %s (error %lu)", source.c_str(),
                                   copy.c_str(), ::GetLastError()));
    if (!FileMatchesMd5(copy, lanMd5_)) {
        ::DeleteFileW(copy.c_str());
        return NotFound(L"The installer's digest does not match the description's \"md5\": " + source);
    }
    return true;
}

bool CUpdater::NotFound(const std::wstring& reason) {
    reason_ = reason;
    return false;
}

bool CUpdater::LaunchLocal(const std::wstring& language) {
    if (!lanFound_ || language.empty()) return false;
    return Launch(lanWorkFolder_ + kLocalInstallerName, language, lanWorkFolder_, lanProgramFolder_, lanVersion_);
}

// The update is remembered before Restarter starts: once it has, this process may end at
// any moment.
bool CUpdater::Launch(const std::wstring& installer, const std::wstring& language, const std::wstring& workFolder,
                      const std::wstring& programFolder, const std::wstring& version) {
    const auto script = InstallerScript(installer, language, workFolder, programFolder);
    if (!script || !WriteInstallerScript(*script, workFolder)) return false;
    CUpdateRecord record(workFolder);
    record.Begin(version, CUpdateRecord::Now());
    if (StartRestarter(programFolder, workFolder)) return true;
    record.Fail(L"Restarter could not be started");
    return false;
}

bool CUpdater::CheckInternet(const std::wstring& versionFile, const std::wstring& programFolder,
                             const std::wstring& downloadFolder) {
    if (!programFolder.empty()) programFolder_ = programFolder;
    if (!downloadFolder.empty()) downloadFolder_ = downloadFolder;
    if (FindInternetUpdate(versionFile)) return true;
    downloadUrl_.clear();
    localBuild_.clear();
    remoteVersion_.clear();
    remoteMd5_.clear();
    return false;
}

// Every handle is closed by its owner on the way out, whatever the result.
bool CUpdater::FindInternetUpdate(const std::wstring& versionFile) {
    const std::wstring link = ReadLink(versionFile);
    const std::wstring build = ReadBuild(versionFile);
    if (link.empty() || build.empty()) return false;
    const UniqueInternet session = OpenInternetSession();
    if (!session) return false;
    UniqueInternet descriptorRequest = OpenHttpsUrl(session.get(), link, 0);
    if (!descriptorRequest || !ContentLength(descriptorRequest.get())) return false;
    char text[kDescriptorLimit + 1] = {};
    DWORD read = 0;
    if (!::InternetReadFile(descriptorRequest.get(), text, kDescriptorLimit, &read) || read == 0) return false;
    descriptorRequest.reset();

    const UpdateDescriptor descriptor = ParseUpdateDescriptor(fw::FromCodePage(std::string(text, read), CP_ACP));
    downloadUrl_ = descriptor.downloadUrl;
    remoteMd5_ = descriptor.md5;
    if (!IsOlderVersion(build, descriptor.version)) return false;

    // Only the installer's length is wanted: the request goes before its body is read.
    const UniqueInternet installerRequest = OpenHttpsUrl(session.get(), downloadUrl_, 0);
    if (!installerRequest) return false;
    const auto length = ContentLength(installerRequest.get());
    if (!length || *length <= kSmallestInstaller) return false;
    localBuild_ = build;
    remoteVersion_ = descriptor.version;
    return true;
}

bool CUpdater::StartDownload() {
    if (download_.Running()) download_.Stop(kRestartWaitMs, false);
    return download_.Start([url = downloadUrl_, folder = downloadFolder_](const fw::CStoppableThread::Control& c) {
        DownloadInstaller(c, url, folder);
    });
}

bool CUpdater::LaunchDownloaded(const std::wstring& language) {
    if (language.empty()) return false;
    return Launch(downloadFolder_ + L"\\autoinstall.exe", language, downloadFolder_, programFolder_, remoteVersion_);
}
