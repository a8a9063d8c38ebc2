#include "camera/FrameLayout.h"

#include <dshow.h>
#include <dvdmedia.h>

#include <cstdlib>
#include <cstring>

namespace camera {

namespace {

constexpr int kBytesPerPixel = 3;
// Far beyond any webcam; keeps stride × rows well inside a long.
constexpr LONG kMaxSide = 16384;

const BITMAPINFOHEADER* HeaderOf(const AM_MEDIA_TYPE& type, const RECT*& source) {
    if (!type.pbFormat) return nullptr;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        source = &info->rcSource;
        return &info->bmiHeader;
    }
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
        source = &info->rcSource;
        return &info->bmiHeader;
    }
    return nullptr;
}

// An empty source rectangle means the whole bitmap; one outside it is not trusted.
RECT PictureRect(const RECT& source, LONG width, LONG rows) {
    const bool empty = source.right <= source.left || source.bottom <= source.top;
    const bool inside = source.left >= 0 && source.top >= 0 && source.right <= width && source.bottom <= rows;
    if (empty || !inside) return RECT{0, 0, width, rows};
    return source;
}

}  // namespace

bool FrameLayoutOf(const AM_MEDIA_TYPE& type, FrameLayout& layout) {
    if (type.majortype != MEDIATYPE_Video || type.subtype != MEDIASUBTYPE_RGB24) return false;
    const RECT* source = nullptr;
    const BITMAPINFOHEADER* header = HeaderOf(type, source);
    if (!header || header->biBitCount != 24 || header->biCompression != BI_RGB) return false;
    const LONG width = header->biWidth;
    const LONG rows = std::labs(header->biHeight);
    if (width <= 0 || rows <= 0 || width > kMaxSide || rows > kMaxSide) return false;
    const RECT picture = PictureRect(*source, width, rows);
    layout.width = picture.right - picture.left;
    layout.height = picture.bottom - picture.top;
    layout.left = picture.left;
    layout.top = picture.top;
    layout.stride = static_cast<int>(((width * kBytesPerPixel) + 3) & ~3);
    layout.rows = static_cast<int>(rows);
    layout.topDown = header->biHeight < 0;
    return true;
}

void CopyUpright(const BYTE* buffer, const FrameLayout& layout, const Gdiplus::BitmapData& pixels) {
    const size_t rowBytes = static_cast<size_t>(layout.width) * kBytesPerPixel;
    for (int y = 0; y < layout.height; ++y) {
        // The source rectangle counts from the picture's top whichever way the rows run.
        const int pictureRow = layout.top + y;
        const int bufferRow = layout.topDown ? pictureRow : layout.rows - 1 - pictureRow;
        const BYTE* from = buffer + static_cast<ptrdiff_t>(bufferRow) * layout.stride + layout.left * kBytesPerPixel;
        BYTE* to = static_cast<BYTE*>(pixels.Scan0) + static_cast<ptrdiff_t>(y) * pixels.Stride;
        std::memcpy(to, from, rowBytes);
    }
}

}  // namespace camera
