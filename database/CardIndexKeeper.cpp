#include "database/CardIndexKeeper.h"

#include "database/ConnectionItem.h"

#include <algorithm>

void CardIndexKeeper::Keep(ConnectionItem& item) {
    if (!item.index.HasData()) return;
    kept_.push_back(Kept{item.id, item.path, std::move(item.index)});
    item.index = CardIndex(kept_.back().index.Folder());
}

void CardIndexKeeper::HandTo(ConnectionItem& item) {
    const auto same = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) {
        return kept.id == item.id && kept.path == item.path && kept.index.Folder() == item.index.Folder();
    });
    if (same == kept_.end()) return;
    item.index = std::move(same->index);
    item.indexKept = true;
    kept_.erase(same);
}
