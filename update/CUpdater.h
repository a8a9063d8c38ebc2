#pragma once
// The terminal's software update: finds a newer version in a network update folder (at
// start) or on the internet (in setup mode), downloads the internet installer in the
// background, and hands over to Restarter with an installer script.
#include "framework/CStoppableThread.h"

#include <string>

class CUpdater {
public:
    CUpdater() = default;
    CUpdater(const CUpdater&) = delete;
    CUpdater& operator=(const CUpdater&) = delete;
    // Stops the download: raises its flag and waits up to a second. A download blocked
    // in a read is let go of, not killed; it ends on its own and frees only its own state.
    ~CUpdater();

    // Network folder road. The description file (a profile file in the update folder)
    // offers a newer version whose installer beside it has the announced digest. Empty
    // folder arguments fall back to the internet road's folders.
    bool CheckLocal(const std::wstring& versionFile, const std::wstring& lanUpdateFile,
                    const std::wstring& programFolder, const std::wstring& workFolder);
    // Why the last CheckLocal found no update, as a work-log line.
    const std::wstring& NotFoundReason() const { return reason_; }
    // Writes the script that runs the checked copy of the installer and starts Restarter;
    // only after CheckLocal found the update.
    bool LaunchLocal(const std::wstring& language);

    // Internet road: the descriptor at the version file's "Link" offers a newer version
    // whose installer (larger than 1 MiB) can be downloaded. Folders are kept when given.
    bool CheckInternet(const std::wstring& versionFile, const std::wstring& programFolder,
                       const std::wstring& downloadFolder);
    // Downloads the installer to the download folder + "\autoinstall.exe" on a thread of
    // its own, after stopping an earlier download; true when the thread was started.
    bool StartDownload();
    // Writes the script that runs the downloaded installer and starts Restarter.
    bool LaunchDownloaded(const std::wstring& language);

    // The offered update, as the last check found it (empty when none was found).
    const std::wstring& DownloadUrl() const { return downloadUrl_; }
    const std::wstring& LocalBuild() const { return localBuild_; }
    const std::wstring& RemoteVersion() const { return remoteVersion_; }
    const std::wstring& RemoteMd5() const { return remoteMd5_; }
    const std::wstring& DownloadFolder() const { return downloadFolder_; }
    const std::wstring& ProgramFolder() const { return programFolder_; }
    // The network folder road's update folder (with "\" separators).
    const std::wstring& UpdateFolder() const { return updateFolder_; }
    bool DownloadRunning() const { return download_.Running(); }

private:
    bool FindInternetUpdate(const std::wstring& versionFile);
    bool FindLocalUpdate(const std::wstring& versionFile, const std::wstring& lanUpdateFile);
    bool NotFound(const std::wstring& reason);
    static bool Launch(const std::wstring& installer, const std::wstring& language, const std::wstring& workFolder,
                       const std::wstring& programFolder, const std::wstring& version);

    // Internet road.
    std::wstring downloadUrl_;
    std::wstring localBuild_;
    std::wstring remoteVersion_;
    std::wstring remoteMd5_;
    std::wstring programFolder_;
    std::wstring downloadFolder_;
    // The download thread with its stop flag and handle.
    fw::CStoppableThread download_;
    // Network folder road.
    std::wstring lanProgramFolder_;
    std::wstring lanWorkFolder_;
    std::wstring updateFolder_;
    std::wstring lanLocalBuild_;
    std::wstring lanVersion_;
    std::wstring lanFileName_;
    std::wstring lanMd5_;
    // The network road's check found the update (its installer copied and checked).
    bool lanFound_ = false;
    std::wstring reason_;
};
