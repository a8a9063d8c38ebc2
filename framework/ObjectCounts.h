#pragma once
// Counts of the GDI and GDI+ objects the program holds, kept where a watcher outside the
// process can read them: a one-page named mapping, "Local\fw.ObjectCounts.<process ID>".
// Windows' own per-process GDI count (GetGuiResources) says nothing of GDI+ and is not
// available everywhere; these count what the program itself made and has not yet freed.
//   GDI:  objects and memory DCs taken into the owners of framework/Handles.h.
//   GDI+: blocks from GdipAlloc not yet given back to GdipFree, that is every GDI+ object
//         made with new (and the few short-lived arrays of the GDI+ classes).
// Always on: one interlocked add per object made or freed.
#include "framework/Win32.h"

#include <string>

namespace fw {

struct ObjectCounts {
    LONG version;  // kObjectCountsVersion once the mapping is set up
    LONG gdiLive;
    LONG gdiMade;
    LONG gdiplusLive;
    LONG gdiplusMade;
};
constexpr LONG kObjectCountsVersion = 1;

// The name of the process's mapping holding its ObjectCounts.
inline std::wstring ObjectCountsName(DWORD processId) {
    return L"Local\\fw.ObjectCounts." + std::to_wstring(processId);
}

void CountGdiObject(LONG delta);
void CountGdiplusBlock(LONG delta);

}  // namespace fw
