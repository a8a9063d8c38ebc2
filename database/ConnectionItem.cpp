#include "database/ConnectionItem.h"

#include "storage/FileOperations.h"

#include <atomic>

namespace {
std::atomic<long> g_liveItems{0};
}  // namespace

ConnectionItem::ConnectionItem(std::wstring itemId, std::wstring itemPath, const std::wstring& dataFolder)
    : id(std::move(itemId)), path(std::move(itemPath)), name(FileNameOf(path)), index(dataFolder) {
    ++g_liveItems;
}

ConnectionItem::~ConnectionItem() { --g_liveItems; }

long ConnectionItem::LiveCount() { return g_liveItems.load(); }
