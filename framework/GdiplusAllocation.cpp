// GDI+'s own allocation entries, counted. The GDI+ classes take their memory through
// GdipAlloc and give it back through GdipFree (GdiplusBase's operator new and delete),
// so defining both here, in place of the import library's, counts every GDI+ object
// the program makes with new, wherever it is made. Each passes on to gdiplus.dll's own
// entry. Alone in its file: the linker takes it only for these two names.
#include "framework/ObjectCounts.h"

#include <gdiplus.h>

namespace {

template <typename Entry>
Entry GdiplusEntry(const char* name) {
    HMODULE gdiplus = ::GetModuleHandleW(L"gdiplus.dll");
    if (!gdiplus) gdiplus = ::LoadLibraryW(L"gdiplus.dll");  // stays loaded: the program imports it
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(gdiplus, name)));
}

}  // namespace

namespace Gdiplus::DllExports {

extern "C" VOID* WINGDIPAPI GdipAlloc(size_t size) {
    using Entry = VOID*(WINGDIPAPI*)(size_t);
    static const Entry alloc = GdiplusEntry<Entry>("GdipAlloc");
    VOID* block = alloc ? alloc(size) : nullptr;
    if (block) fw::CountGdiplusBlock(1);
    return block;
}

extern "C" VOID WINGDIPAPI GdipFree(VOID* block) {
    using Entry = VOID(WINGDIPAPI*)(VOID*);
    static const Entry free = GdiplusEntry<Entry>("GdipFree");
    if (!block || !free) return;
    free(block);
    fw::CountGdiplusBlock(-1);
}

}  // namespace Gdiplus::DllExports
