#pragma once
// Values out of the VARIANTs a control hands over, whatever compatible type
// (or by-reference form) it chose.
#include "framework/Win32.h"

#include <oleauto.h>

#include <optional>
#include <string>

namespace devices {

// An unsigned 32-bit value; a signed one is taken bit for bit.
std::optional<unsigned long> VariantUInt32(const VARIANT& value);
std::optional<long> VariantInt32(const VARIANT& value);
// A copy of the text: the BSTR stays its owner's.
std::optional<std::wstring> VariantText(const VARIANT& value);

}  // namespace devices
