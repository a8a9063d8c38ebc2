#pragma once
// The alerts of positive tests, kept in a folder of the terminal's data folder from the
// moment the verdict is shown until every place they go to has them: the status folder's
// "Alerts" folder and, when an address is set, the alert address. A share or server that
// is down leaves them queued; the next delivery tries again.
#include "kiosk/status/AlertRecord.h"
#include "update/HttpsPost.h"

#include <functional>
#include <string>
#include <vector>

// Where the alerts go; an empty part is not used.
struct AlertTargets {
    std::wstring statusFolder;
    std::wstring alertUrl;
};

// What one delivery did.
struct AlertDelivery {
    int written = 0;  // alert files put into the status folder
    int posted = 0;   // alerts the address took
    int waiting = 0;  // alerts still queued after it
    bool folderFailed = false;
    PostResult postFailure = PostResult::Delivered;  // the last failed send, if any
};

class CAlertQueue {
public:
    using Sender = std::function<PostResult(const std::wstring& url, const std::string& body)>;

    explicit CAlertQueue(std::wstring folder) : folder_(std::move(folder)) {}

    const std::wstring& Folder() const { return folder_; }

    // True once the alert's file is on disk (crash-safe).
    bool Add(const AlertRecord& alert) const;
    // The queued alert files, oldest stamp first.
    std::vector<std::wstring> List() const;
    bool IsEmpty() const { return List().empty(); }

    // Takes every queued alert to the targets. Each alert file notes which targets already
    // have it, so none gets an alert twice; the file goes once all have it.
    AlertDelivery Deliver(const AlertTargets& targets, const Sender& send = PostJsonDefault) const;

    static PostResult PostJsonDefault(const std::wstring& url, const std::string& body) { return PostJson(url, body); }

private:
    std::wstring folder_;
};
