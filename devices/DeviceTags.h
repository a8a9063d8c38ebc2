#pragma once
// Product codes of the device tags the device manager announces.
#include <string_view>

inline constexpr int ProductCodeCardReader = 84;

// Code of the first known tag the text begins with (letter case must match); 0 for none.
int ProductCodeOfTag(std::wstring_view tag);
