#include "devices/DeviceTags.h"

#include <array>
#include <utility>

namespace {

// Tried in order; the first tag the text begins with gives the code.
constexpr std::array<std::pair<std::wstring_view, int>, 1> DeviceTagTable = {{
    {L"KRVRFID", ProductCodeCardReader},
}};

}  // namespace

int ProductCodeOfTag(std::wstring_view tag) {
    for (const auto& [prefix, code] : DeviceTagTable)
        if (tag.substr(0, prefix.size()) == prefix) return code;
    return 0;
}
