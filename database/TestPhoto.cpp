#include "database/TestPhoto.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <vector>

int GetPngEncoder(CLSID& encoder) {
    UINT count = 0;
    UINT size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return -1;
    std::vector<BYTE> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return -1;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            encoder = codecs[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::unique_ptr<Gdiplus::Bitmap> FitTestPhoto(Gdiplus::Bitmap& frame) {
    const auto width = static_cast<float>(frame.GetWidth());
    const auto height = static_cast<float>(frame.GetHeight());
    if (width < kTestPhotoSide || height < kTestPhotoSide) return nullptr;
    auto picture = std::make_unique<Gdiplus::Bitmap>(kTestPhotoSide, kTestPhotoSide, PixelFormat32bppARGB);
    if (picture->GetLastStatus() != Gdiplus::Ok) return nullptr;
    const float scale = std::max(kTestPhotoSide / width, kTestPhotoSide / height);
    // The part of the frame that lands on the square, in frame pixels.
    const float sourceWidth = kTestPhotoSide / scale;
    const float sourceHeight = kTestPhotoSide / scale;
    const float sourceX = (width - sourceWidth) / 2;
    const float sourceY = (height - sourceHeight) / 2;
    Gdiplus::Graphics canvas(picture.get());
    canvas.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    canvas.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    canvas.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Edge pixels repeat the frame's own edge instead of blending with transparency.
    Gdiplus::ImageAttributes edges;
    edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    const Gdiplus::RectF square(0, 0, kTestPhotoSide, kTestPhotoSide);
    if (canvas.DrawImage(&frame, square, sourceX, sourceY, sourceWidth, sourceHeight, Gdiplus::UnitPixel, &edges) !=
        Gdiplus::Ok) {
        return nullptr;
    }
    return picture;
}

bool SavePng(Gdiplus::Bitmap& picture, const std::wstring& path, const CLSID& encoder) {
    return picture.Save(path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
}
