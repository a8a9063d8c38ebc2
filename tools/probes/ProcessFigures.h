#pragma once
// Resource figures of a running process, taken the way that also works under Wine (where
// GetProcessHandleCount, GetGuiResources and the private-usage counter answer 0).
#include "framework/Win32.h"

#include <cstdint>

// Bytes of committed private memory: a walk over the process's address space.
std::uint64_t CommittedPrivateBytes(HANDLE process);
// Open handles of the process, from the system's handle table; -1 when it cannot be read.
long HandleCount(DWORD processId);
// Threads of the process, from a snapshot; -1 when none could be taken.
long ThreadCount(DWORD processId);
