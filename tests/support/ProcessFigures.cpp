#include "tests/support/ProcessFigures.h"

#include "framework/Handles.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The system handle table as NtQuerySystemInformation class 16 returns it.
struct HandleEntry {
    USHORT processId;
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT handle;
    PVOID object;
    ULONG grantedAccess;
};
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr ULONG kObjectNameInformation = 1;
constexpr ULONG kObjectTypeInformation = 2;
using QueryObject = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// What NtQueryObject's name and type classes return first: a counted string.
struct CountedText {
    USHORT length;
    USHORT room;
    PWSTR text;
};
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

}  // namespace

std::uint64_t CommittedPrivateBytes(HANDLE process) {
    std::uint64_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (auto* address = static_cast<unsigned char*>(nullptr);
         ::VirtualQueryEx(process, address, &region, sizeof(region)) == sizeof(region);
         address = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        if (region.RegionSize == 0) break;
    }
    return total;
}

namespace {

// Calls back with every entry of the system's handle table; false when it cannot be read.
template <typename Each>
bool ForEachHandle(Each each) {
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return false;
    std::vector<unsigned char> buffer(1 << 16);
    for (int attempt = 0; attempt < 16; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status < 0) return false;
        const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
        for (ULONG i = 0; i < table->count; ++i) each(table->entries[i]);
        return true;
    }
    return false;
}

}  // namespace

long HandleCount(DWORD processId) {
    long count = 0;
    // The table's process IDs are 16 bits wide; Wine's and Windows' IDs of a test's
    // processes fit.
    const bool read = ForEachHandle([&](const HandleEntry& entry) {
        if (entry.processId == static_cast<USHORT>(processId)) ++count;
    });
    return read ? count : -1;
}

namespace {

std::wstring ObjectText(QueryObject query, HANDLE object, ULONG what) {
    alignas(8) unsigned char buffer[4096];
    ULONG length = 0;
    if (query(object, what, buffer, sizeof(buffer) - 2, &length) < 0) return {};
    const auto* text = reinterpret_cast<const CountedText*>(buffer);
    return text->text ? std::wstring(text->text, text->length / sizeof(wchar_t)) : std::wstring();
}

}  // namespace

std::map<std::wstring, long> HandleCountsByName(DWORD processId) {
    std::map<std::wstring, long> counts;
    const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    const fw::UniqueHandle process(::OpenProcess(PROCESS_DUP_HANDLE, FALSE, processId));
    if (!query || !process) return counts;
    ForEachHandle([&](const HandleEntry& entry) {
        if (entry.processId != static_cast<USHORT>(processId)) return;
        fw::UniqueHandle copy;
        HANDLE made = nullptr;
        if (!::DuplicateHandle(process.get(), reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(entry.handle)),
                               ::GetCurrentProcess(), &made, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            ++counts[L"?"];
            return;
        }
        copy.reset(made);
        std::wstring kind = ObjectText(query, copy.get(), kObjectTypeInformation);
        if (kind != L"File") {
            const std::wstring name = ObjectText(query, copy.get(), kObjectNameInformation);
            if (!name.empty()) kind += L" " + name;
        }
        ++counts[kind];
    });
    return counts;
}

long ThreadCount(DWORD processId) {
    fw::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    long count = 0;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == processId) ++count;
    }
    return count;
}

bool ReadObjectCounts(DWORD processId, fw::ObjectCounts& counts) {
    const fw::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, fw::ObjectCountsName(processId).c_str()));
    if (!mapping) return false;
    const void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, sizeof(fw::ObjectCounts));
    if (!view) return false;
    std::memcpy(&counts, view, sizeof(counts));
    ::UnmapViewOfFile(view);
    return counts.version == fw::kObjectCountsVersion;
}
