#pragma once
// One connected database: the list item data of the setup dialog's connection list,
// which the employee lookup walks in list order.
#include "database/CardIndex.h"
#include "database/ConnectionState.h"

#include <string>

class ConnectionItem {
public:
    // A new connection, not yet checked, with an empty index kept in dataFolder.
    ConnectionItem(std::wstring id, std::wstring path, const std::wstring& dataFolder);
    ~ConnectionItem();
    ConnectionItem(const ConnectionItem&) = delete;
    ConnectionItem& operator=(const ConnectionItem&) = delete;

    std::wstring id;    // "00000001" ...: names the connection's files in the data folder
    std::wstring path;  // the database folder
    std::wstring name;  // shown name: the text after the path's last backslash
    ConnectionState state = Checking;
    CardIndex index;
    // The index came loaded from the item this one replaces (CardIndexKeeper); the next
    // check keeps it only when the local copy is still the file it was loaded from.
    bool indexKept = false;

    // The local copy of the database's card index, relative to the index's folder.
    std::wstring IndexFileName() const { return id + L".$id"; }

    // Items alive in this process: every item handed to a list must come back freed.
    static long LiveCount();
};
