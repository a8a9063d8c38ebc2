#pragma once
// Resource figures of a running process, taken the way that also works under Wine (where
// GetProcessHandleCount, GetGuiResources and the private-usage counter answer 0).
#include "framework/ObjectCounts.h"
#include "framework/Win32.h"

#include <cstdint>
#include <map>
#include <string>

// Bytes of committed private memory: a walk over the process's address space.
std::uint64_t CommittedPrivateBytes(HANDLE process);
// Open handles of the process, from the system's handle table; -1 when it cannot be read.
long HandleCount(DWORD processId);
// Open handles of the process by kind and name ("Key \REGISTRY\MACHINE\...", "Event"),
// read through duplicates; files and unnamed objects by kind alone (asking a pipe for its
// name can block). Empty when the process's handles cannot be duplicated.
std::map<std::wstring, long> HandleCountsByName(DWORD processId);
// Threads of the process, from a snapshot; -1 when none could be taken.
long ThreadCount(DWORD processId);
// The GDI and GDI+ objects the process counts of its own (framework/ObjectCounts.h);
// false when it has not published them (yet).
bool ReadObjectCounts(DWORD processId, fw::ObjectCounts& counts);
