#include "kiosk/screen/ScreenDrawing.h"

#include "kiosk/screen/CBackground.h"

namespace screen {

namespace {

Gdiplus::RectF ToGdiplus(const RectF& r) { return {r.x, r.y, r.width, r.height}; }

enum class VAlign { Centre, Bottom };

void DrawText(ScreenCanvas& c, const std::wstring& text, const RectF& rect, Colour colour, float pixels, bool bold,
              Gdiplus::StringAlignment horizontal, VAlign vertical) {
    if (text.empty()) return;
    const Gdiplus::Font* font = c.fonts.Get(pixels, bold);
    if (!font) return;
    Gdiplus::StringFormat format;
    format.SetAlignment(horizontal);
    format.SetLineAlignment(vertical == VAlign::Centre ? Gdiplus::StringAlignmentCenter : Gdiplus::StringAlignmentFar);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    c.g.DrawString(text.c_str(), static_cast<INT>(text.size()), font, ToGdiplus(rect), &format, &brush);
}

void DrawTitle(ScreenCanvas& c) {
    DrawText(c, kTitleText, TitleRect(c.H), kTitleColour, TitleFontSize(c.H), false, Gdiplus::StringAlignmentNear,
             VAlign::Centre);
}

// Puts the text rendering hint and the smoothing mode back as they were.
class SavedHints {
public:
    explicit SavedHints(Gdiplus::Graphics& g)
        : g_(g), text_(g.GetTextRenderingHint()), smoothing_(g.GetSmoothingMode()) {}
    SavedHints(const SavedHints&) = delete;
    SavedHints& operator=(const SavedHints&) = delete;
    ~SavedHints() {
        g_.SetSmoothingMode(smoothing_);
        g_.SetTextRenderingHint(text_);
    }

private:
    Gdiplus::Graphics& g_;
    Gdiplus::TextRenderingHint text_;
    Gdiplus::SmoothingMode smoothing_;
};

void DrawMessageIn(ScreenCanvas& c, const RectF& rect, const std::wstring& text, Colour textColour) {
    c.Fill(rect, kSideFill);
    SavedHints saved(c.g);
    c.g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    c.g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    DrawText(c, text, rect, textColour, MessageFontSize(c.H), true, Gdiplus::StringAlignmentCenter, VAlign::Centre);
}

}  // namespace

bool ScreenCanvas::DrawEmployeePhoto(const EmployeeInfo& employee, const RectF& square) {
    Gdiplus::Bitmap* photo = employee.photo.get();
    if (!photo) return false;
    const RectI at = PhotoPlacement(square.width, square.y, static_cast<float>(photo->GetWidth()),
                                    static_cast<float>(photo->GetHeight()));
    g.SetClip(ToGdiplus(square));
    g.DrawImage(photo, at.x, at.y, at.width, at.height);
    g.ResetClip();
    return true;
}

void GdiplusCanvas::Fill(const RectF& rect, Colour colour) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    g.FillRectangle(&brush, ToGdiplus(rect));
}

void DrawMessageScreen(ScreenCanvas& c, const std::wstring& text, Colour bandColour) {
    c.Fill({0, 0, static_cast<float>(static_cast<int>(c.W)), static_cast<float>(static_cast<int>(c.H))}, kDarken);
    SavedHints saved(c.g);
    c.g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    c.UseGridFittedText();
    DrawTitle(c);
    const RectF band = BandRect(c.W, c.H);
    c.Fill(band, bandColour);
    c.g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    DrawText(c, text, band, kWhite, MessageFontSize(c.H), true, Gdiplus::StringAlignmentCenter, VAlign::Centre);
}

void DrawEmployeePanel(ScreenCanvas& c, const EmployeeInfo* employee) {
    const float H = c.H;
    c.Fill(PanelRect(H), kDarken);
    SavedHints saved(c.g);
    c.UseGridFittedText();
    c.g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    DrawTitle(c);

    const RectF square = PhotoSquare(H);
    if (!employee || !c.DrawEmployeePhoto(*employee, square)) c.Fill(square, kPhotoMissing);

    const std::wstring name = employee ? employee->name : std::wstring();
    const std::wstring id = employee ? employee->employeeId : std::wstring();
    DrawText(c, name, NameRect(H), kWhite, MessageFontSize(H), true, Gdiplus::StringAlignmentNear, VAlign::Centre);
    DrawText(c, kLabelText, LabelRect(H), kLabelColour, LabelFontSize(H), false, Gdiplus::StringAlignmentNear,
             VAlign::Bottom);
    DrawText(c, id, EmployeeIdRect(H), kWhite, MessageFontSize(H), true, Gdiplus::StringAlignmentNear, VAlign::Centre);
    DrawText(c, kNoticeText, NoticeRect(H), kNoticeColour, NoticeFontSize(H), false, Gdiplus::StringAlignmentNear,
             VAlign::Centre);
}

void DrawSideMessage(ScreenCanvas& c, const std::wstring& text, Colour textColour) {
    DrawMessageIn(c, SideMessageRect(c.W, c.H), text, textColour);
}

void DrawBottomMessage(ScreenCanvas& c, const std::wstring& text, Colour textColour) {
    DrawMessageIn(c, BottomMessageRect(c.W, c.H), text, textColour);
}

void DrawStateContent(ScreenCanvas& c, const ScreenModel& model) {
    const StateScreen s = ScreenForState(model.state, model.messages);
    switch (s.layout) {
        case Layout::Message: DrawMessageScreen(c, s.text, s.colour); break;
        case Layout::PanelSide:
            DrawEmployeePanel(c, model.employee);
            DrawSideMessage(c, s.text, s.colour);
            break;
        case Layout::PanelBottom:
            DrawEmployeePanel(c, model.employee);
            DrawBottomMessage(c, s.text, s.colour);
            break;
    }
}

void RenderScreenPlain(Gdiplus::Bitmap& picture, const ScreenModel& model, ScreenFonts& fonts) {
    Gdiplus::Graphics g(&picture);
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const int w = static_cast<int>(picture.GetWidth());
    const int h = static_cast<int>(picture.GetHeight());
    if (model.background) {
        g.DrawImage(&model.background->Picture(), Gdiplus::Rect(0, 0, w, h));
        if (model.next) {
            Gdiplus::ColorMatrix matrix = {
                {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, model.fadeLevel, 0}, {0, 0, 0, 0, 1}}};
            Gdiplus::ImageAttributes attributes;
            attributes.SetColorMatrix(&matrix);
            // Made for the screen's size; one made before a resize is scaled, never left short.
            Gdiplus::Bitmap& next = model.next->Picture();
            const int nw = static_cast<int>(next.GetWidth()), nh = static_cast<int>(next.GetHeight());
            const bool fits = nw == w && nh == h;
            g.DrawImage(&next, Gdiplus::Rect(0, 0, w, h), 0, 0, fits ? w : nw, fits ? h : nh, Gdiplus::UnitPixel,
                        &attributes);
        }
    } else {
        g.Clear(Gdiplus::Color(kPlainBackground));
    }
    GdiplusCanvas canvas(g, static_cast<float>(w), static_cast<float>(h), fonts);
    DrawStateContent(canvas, model);
}

}  // namespace screen
