#pragma once
// The loaded card indexes of a connection list that is being made anew. The kiosk reloads
// its list before every search; each new item of the same connection (same ID, same
// database folder) is handed the index its predecessor had loaded, so a search does not
// read every local copy again.
#include "database/CardIndex.h"

#include <string>
#include <vector>

class ConnectionItem;

class CardIndexKeeper {
public:
    // Takes the item's index when it holds data; the item is about to be freed.
    void Keep(ConnectionItem& item);
    // Gives the item the index kept for its ID and folder, marked for the next check.
    void HandTo(ConnectionItem& item);
    // Frees what no new item took (connections removed or moved to another folder).
    void Clear() { kept_.clear(); }
    bool Empty() const { return kept_.empty(); }

private:
    struct Kept {
        std::wstring id;
        std::wstring path;
        CardIndex index;
    };
    std::vector<Kept> kept_;
};
