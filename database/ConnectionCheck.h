#pragma once
// Checking one database connection: can the folder be reached and written, does it hold
// a card index, and is the terminal's local copy of that index current.
#include "database/ConnectionState.h"

#include <string>

class ConnectionItem;

constexpr wchar_t kAccessProbeFile[] = L"access.$";
constexpr wchar_t kDatabaseIndexFile[] = L"database.$id";

// Creates (or empties) "\access.$" in the folder with exclusive access and closes it at
// once; false when that is refused, also while another terminal holds it open.
bool ProbeWriteAccess(const std::wstring& folder);

// Copies source over target when the target is missing or its modification time differs
// from the source's; the copy takes over the source's time, so equal times mean equal
// files. A failed copy leaves the previous target as it was. False only when a needed
// copy failed.
bool UpdateLocalCopy(const std::wstring& source, const std::wstring& target);

// Steps of a check that touch only folders: the state of the database folder, and the
// local copy "\<id>.$id" in dataFolder brought up to date when the state is Connected.
ConnectionState CheckDatabaseFolder(const std::wstring& databaseFolder, const std::wstring& dataFolder,
                                    const std::wstring& id);

// Checks the item and stores its state; with loadIndex (the kiosk's hidden holder) a
// connected item's card index is loaded, or reloaded when its local copy is later.
ConnectionState CheckConnection(ConnectionItem& item, bool loadIndex);
// The index part of a check in the hidden holder, after the item's state is set.
void RefreshCardIndex(ConnectionItem& item);
