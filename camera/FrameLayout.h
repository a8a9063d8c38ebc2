#pragma once
// Where the picture lies in the sample grabber's buffer, as the connection settled it:
// the connected format, not the capture pin's first one, decides the size, and a
// renderer may have widened the rows (a wider bitmap with the picture in its source
// rectangle). RGB24 rows are padded to four bytes; a negative height is a top-down frame.
#include "framework/Win32.h"

#include <strmif.h>

#include <gdiplus.h>

namespace camera {

struct FrameLayout {
    int width = 0;  // the picture
    int height = 0;
    int left = 0;  // its place in the buffer's rows
    int top = 0;
    int stride = 0;  // bytes per buffer row
    int rows = 0;    // rows in the buffer
    bool topDown = false;
    long BufferSize() const { return static_cast<long>(stride) * rows; }
};

// False for anything but an uncompressed RGB24 video format with a sensible size.
bool FrameLayoutOf(const AM_MEDIA_TYPE& type, FrameLayout& layout);

// Copies the picture out of a buffer of the layout's size into 24-bit pixels of the
// picture's size, top row first.
void CopyUpright(const BYTE* buffer, const FrameLayout& layout, const Gdiplus::BitmapData& pixels);

}  // namespace camera
