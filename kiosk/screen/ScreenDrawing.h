#pragma once
// The kiosk screen's drawing routines, written once for both ways of composing it: the
// plain one that draws everything with GDI+ on the screen picture, and the fast one that
// draws the state's layer on its own and blends it over the backgrounds.
#include "framework/Win32.h"

#include <gdiplus.h>

#include "database/EmployeeInfo.h"
#include "kiosk/screen/ScreenFonts.h"
#include "kiosk/screen/ScreenLayout.h"
#include "kiosk/screen/ScreenStates.h"

#include <cstdint>

namespace screen {

class CBackground;

// Everything one picture of the screen depends on.
struct ScreenModel {
    TerminalState state{};
    ScreenMessages messages;
    const EmployeeInfo* employee = nullptr;
    const CBackground* background = nullptr;
    // Fading in over the background; drawn only over an existing background.
    const CBackground* next = nullptr;
    float fadeLevel = 0;
};

// Where the routines draw: a GDI+ graphics plus the one operation the two ways of
// composing do differently, filling a rectangle with a (usually translucent) colour.
class ScreenCanvas {
public:
    ScreenCanvas(Gdiplus::Graphics& g, float W, float H, ScreenFonts& fonts) : g(g), W(W), H(H), fonts(fonts) {}
    virtual ~ScreenCanvas() = default;
    virtual void Fill(const RectF& rect, Colour colour) = 0;
    // The employee's photo fitted into the square and clipped to it; false when there is
    // none to show (the square is then black).
    virtual bool DrawEmployeePhoto(const EmployeeInfo& employee, const RectF& square);
    // Grid-fitted text with ClearType, as the title and the panel's texts are drawn.
    virtual void UseGridFittedText() { g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit); }

    Gdiplus::Graphics& g;
    const float W;
    const float H;
    ScreenFonts& fonts;
};

// Fills through GDI+ itself.
class GdiplusCanvas : public ScreenCanvas {
public:
    using ScreenCanvas::ScreenCanvas;
    void Fill(const RectF& rect, Colour colour) override;
};

void DrawMessageScreen(ScreenCanvas& c, const std::wstring& text, Colour bandColour);
void DrawEmployeePanel(ScreenCanvas& c, const EmployeeInfo* employee);
void DrawSideMessage(ScreenCanvas& c, const std::wstring& text, Colour textColour);
void DrawBottomMessage(ScreenCanvas& c, const std::wstring& text, Colour textColour);
// What the state draws over the background.
void DrawStateContent(ScreenCanvas& c, const ScreenModel& model);

// The whole screen with GDI+ alone, on a premultiplied picture: the reference the fast
// composition must match.
void RenderScreenPlain(Gdiplus::Bitmap& picture, const ScreenModel& model, ScreenFonts& fonts);

}  // namespace screen
