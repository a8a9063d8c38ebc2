#include "update/CUpdater.h"

#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "storage/CKVTKeyFile.h"
#include "storage/FileOperations.h"
#include "update/CMd5.h"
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
    return FindLocalUpdate(versionFile, lanUpdateFile);
}

bool CUpdater::FindLocalUpdate(const std::wstring& versionFile, const std::wstring& lanUpdateFile) {
    {
        CKVTKeyFile description;
        if (!description.Open(lanUpdateFile, 1, 0)) return false;
        lanLocalBuild_ = ReadBuild(versionFile);
        updateFolder_ = ParentFolderOf(lanUpdateFile);
        description.GetValue(L"version", lanVersion_);
        description.GetValue(L"filename", lanFileName_);
        description.GetValue(L"md5", lanMd5_);
        description.SaveRetry(3, 1000);
    }
    if (AnyEmpty({&lanProgramFolder_, &lanWorkFolder_, &updateFolder_, &lanLocalBuild_, &lanVersion_,
                  &lanFileName_, &lanMd5_}))
        return false;
    // The name goes into the installer script: anything but a plain file name finds nothing.
    if (!IsPlainInstallerName(lanFileName_)) return false;
    if (!IsOlderVersion(lanLocalBuild_, lanVersion_)) return false;
    return FileMatchesMd5(updateFolder_ + L"\\" + lanFileName_, lanMd5_);
}

bool CUpdater::LaunchLocal(const std::wstring& language) {
    if (AnyEmpty({&lanProgramFolder_, &lanWorkFolder_, &updateFolder_, &lanLocalBuild_, &lanVersion_,
                  &lanFileName_, &lanMd5_, &language}))
        return false;
    const auto script = NetworkRoadScript(updateFolder_, lanFileName_, language, lanWorkFolder_);
    return script && LaunchInstallerScript(*script, lanWorkFolder_, lanProgramFolder_);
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
    const auto script = InternetRoadScript(downloadFolder_, language);
    return script && LaunchInstallerScript(*script, downloadFolder_, programFolder_);
}
