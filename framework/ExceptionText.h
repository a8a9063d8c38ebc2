#pragma once
// How a crash report names an unhandled exception: its code and where it happened, as a
// module and an offset into it, which stay the same from run to run (addresses do not).
#include "framework/Win32.h"

#include <string>

namespace fw {

// "exception 0xC0000005 at Ebrodex.exe+0x1A2B"; an address outside every module is given
// whole ("at 0x0040F000"). Reads the module list, so call it while the process still runs.
std::wstring DescribeException(const EXCEPTION_RECORD& record);

}  // namespace fw
