#include "framework/ObjectCounts.h"

namespace fw {
namespace {

// The counts live in the named mapping for the whole life of the process (its handle
// and view are never closed); when the mapping cannot be made they are kept here alone.
ObjectCounts* Counts() {
    static ObjectCounts* const counts = [] {
        const HANDLE mapping =
            ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ObjectCounts),
                                 ObjectCountsName(::GetCurrentProcessId()).c_str());
        void* view = mapping ? ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(ObjectCounts)) : nullptr;
        static ObjectCounts local{};
        auto* shared = view ? static_cast<ObjectCounts*>(view) : &local;
        ::InterlockedExchange(&shared->version, kObjectCountsVersion);
        return shared;
    }();
    return counts;
}

void Count(LONG& live, LONG& made, LONG delta) {
    ::InterlockedExchangeAdd(&live, delta);
    if (delta > 0) ::InterlockedExchangeAdd(&made, delta);
}

}  // namespace

void CountGdiObject(LONG delta) {
    ObjectCounts* counts = Counts();
    Count(counts->gdiLive, counts->gdiMade, delta);
}

void CountGdiplusBlock(LONG delta) {
    ObjectCounts* counts = Counts();
    Count(counts->gdiplusLive, counts->gdiplusMade, delta);
}

}  // namespace fw
