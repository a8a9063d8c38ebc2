#pragma once
// Every measure of the kiosk screen as a function of the picture's width W and height H
// (pixels, as floats). Most measures are fractions of H, so the screen keeps its
// proportions on any monitor; the panel column is as wide as the webcam square.
namespace screen {

struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
};

struct RectI {
    int x = 0, y = 0, width = 0, height = 0;
};

// The small heading at the top left of every screen.
RectF TitleRect(float H);
float TitleFontSize(float H);
// The coloured band across the middle of a full-screen message.
RectF BandRect(float W, float H);
// Bold message text: the band, the side and bottom messages, the employee's name and ID.
float MessageFontSize(float H);

// The employee panel: the left column, as wide as the photo square.
float PanelWidth(float H);
RectF PanelRect(float H);
RectF PhotoSquare(float H);
RectF NameRect(float H);
RectF LabelRect(float H);
float LabelFontSize(float H);
RectF EmployeeIdRect(float H);
RectF NoticeRect(float H);
float NoticeFontSize(float H);
// Beside the panel, or along its bottom while the employee blows.
RectF SideMessageRect(float W, float H);
RectF BottomMessageRect(float W, float H);

// Where the live picture goes (in whole pixels of a client area clientHeight high): the
// photo square, so the camera covers the photo during the breath test.
struct CameraPlace {
    int top = 0;
    int side = 0;
};
CameraPlace CameraSquare(int clientHeight);

// A photo iw x ih in the square of side S whose top edge is at `top`: covers the square
// when the photo is at least as large both ways, otherwise shrinks to fit and never
// enlarges. The result may lie partly outside the square (the caller clips).
RectI PhotoPlacement(float S, float top, float iw, float ih);

// An image iw x ih on a picture width x height: cover fills it (cut at the edges), fit
// shows all of it inside, centred either way.
RectI PicturePlacement(float width, float height, float iw, float ih, bool cover);

}  // namespace screen
