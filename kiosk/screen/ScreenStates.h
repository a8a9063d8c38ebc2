#pragma once
// What each terminal state shows: a full-screen message over a coloured band, or the
// employee panel with a message beside it or below it.
#include "kiosk/KioskStates.h"

#include <cstdint>
#include <string>

namespace screen {

using Colour = std::uint32_t;  // 0xAARRGGBB

// The three messages the administrator configures.
struct ScreenMessages {
    std::wstring idle;
    std::wstring good;
    std::wstring bad;
};

enum class Layout {
    Message,      // full-screen message in a band
    PanelSide,    // employee panel, message beside it
    PanelBottom,  // employee panel, message below the live picture
};

struct StateScreen {
    Layout layout = Layout::Message;
    std::wstring text;
    // The band for Layout::Message, the text for the panel layouts.
    Colour colour = 0;
};

// The configured messages are stored with CR LF breaks; they are drawn with LF alone
// (GDI+ breaks lines at LF; a CR could be drawn as a box).
StateScreen ScreenForState(TerminalState state, const ScreenMessages& messages);
std::wstring LineFeedsOnly(const std::wstring& text);

inline constexpr Colour kPlainBackground = 0xFF0091CE;
inline constexpr Colour kDarken = 0x96000000;
inline constexpr Colour kSideFill = 0xD2FFFFFF;
inline constexpr Colour kPhotoMissing = 0xFF000000;
inline constexpr Colour kTitleColour = 0xFFBED0DA;
inline constexpr Colour kWhite = 0xFFFFFFFF;
inline constexpr Colour kLabelColour = 0xFFDADADA;
inline constexpr Colour kNoticeColour = 0xFFF6B096;
inline constexpr Colour kWarningBand = 0x82F48000;
inline constexpr Colour kInfoBand = 0x822FB4ED;

extern const wchar_t* const kTitleText;
extern const wchar_t* const kLabelText;
extern const wchar_t* const kNoticeText;

}  // namespace screen
