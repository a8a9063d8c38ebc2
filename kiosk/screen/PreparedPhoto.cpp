#include "kiosk/screen/PreparedPhoto.h"

#include <algorithm>
#include <cmath>

namespace screen {

namespace {

// a and b (straight alpha) mixed at pos / 255 of the way to b, each weighted by its alpha,
// so a transparent neighbour thins the alpha without darkening the colour.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t pos) {
    if ((a & b) >> 24 == 0xFF) {
        // Both opaque (nearly every pixel of a photo): the same sums with the alpha taken out.
        std::uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t c = (((a >> shift) & 0xFF) * (255 - pos) + ((b >> shift) & 0xFF) * pos) / 255;
            result |= c << shift;
        }
        return result;
    }
    const std::uint32_t wa = (a >> 24) * (255 - pos);
    const std::uint32_t wb = (b >> 24) * pos;
    const std::uint32_t total = wa + wb;
    if (total < 255) return 0;
    std::uint32_t result = (total / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF) * wb) / total;
        result |= c << shift;
    }
    return result;
}

std::uint32_t Position(float fraction) { return static_cast<std::uint32_t>(std::lround(fraction * 255.0f)); }

// Where one target column (or row) samples the photo: the pixel at or left of the point,
// the one right of it (the same one on a whole position) and how far between them.
struct Tap {
    int first = 0, second = 0;
    std::uint32_t pos = 0;
};

Tap TapAt(int target, int start, int targetLength, int photoLength) {
    const float scale = static_cast<float>(photoLength) / static_cast<float>(targetLength);
    const float at = static_cast<float>(target - start) * scale;
    Tap tap;
    tap.first = static_cast<int>(at);
    tap.second = at > static_cast<float>(tap.first) ? tap.first + 1 : tap.first;
    tap.pos = Position(at - static_cast<float>(tap.first));
    return tap;
}

// The block of screen pixels the photo square of a screen of this height touches.
struct SquareBlock {
    int x = 0, y = 0, width = 0, height = 0;
    explicit SquareBlock(const RectF& square)
        : x(std::max(0, static_cast<int>(std::floor(square.x)))),
          y(std::max(0, static_cast<int>(std::floor(square.y)))),
          width(static_cast<int>(std::ceil(square.x + square.width)) - x),
          height(static_cast<int>(std::ceil(square.y + square.height)) - y) {}
};

bool CentreInside(int pixel, float start, float length) {
    const float centre = static_cast<float>(pixel) + 0.5f;
    return centre >= start && centre < start + length;
}

}  // namespace

void ScalePhoto(const std::uint32_t* photo, int width, int height, int stride, const RectI& at, const RectF& clip,
                std::uint32_t* out, int outX, int outY, int outWidth, int outHeight) {
    std::fill(out, out + static_cast<size_t>(outWidth) * outHeight, 0u);
    if (!photo || width <= 0 || height <= 0 || at.width <= 0 || at.height <= 0) return;
    const auto sample = [&](int x, int y) -> std::uint32_t {
        return x < width && y < height ? photo[static_cast<size_t>(y) * stride + x] : 0u;
    };
    std::vector<Tap> columns(static_cast<size_t>(outWidth));
    std::vector<bool> columnDrawn(static_cast<size_t>(outWidth));
    for (int i = 0; i < outWidth; ++i) {
        const int x = outX + i;
        columnDrawn[i] = x >= at.x && x < at.x + at.width && CentreInside(x, clip.x, clip.width);
        if (columnDrawn[i]) columns[i] = TapAt(x, at.x, at.width, width);
    }
    for (int j = 0; j < outHeight; ++j) {
        const int y = outY + j;
        if (y < at.y || y >= at.y + at.height || !CentreInside(y, clip.y, clip.height)) continue;
        const Tap row = TapAt(y, at.y, at.height, height);
        std::uint32_t* target = out + static_cast<size_t>(j) * outWidth;
        for (int i = 0; i < outWidth; ++i) {
            if (!columnDrawn[i]) continue;
            const Tap& column = columns[i];
            if (column.first == column.second && row.first == row.second) {
                target[i] = sample(column.first, row.first);
                continue;
            }
            const std::uint32_t top =
                Mix(sample(column.first, row.first), sample(column.second, row.first), column.pos);
            const std::uint32_t bottom =
                Mix(sample(column.first, row.second), sample(column.second, row.second), column.pos);
            target[i] = Mix(top, bottom, row.pos);
        }
    }
}

PreparedPhoto PreparedPhoto::FromPixels(const std::uint32_t* pixels, int width, int height, int stride,
                                        float screenHeight) {
    PreparedPhoto prepared;
    if (!pixels || width <= 0 || height <= 0 || screenHeight <= 0) return prepared;
    const RectF square = PhotoSquare(screenHeight);
    const RectI at = PhotoPlacement(square.width, square.y, static_cast<float>(width), static_cast<float>(height));
    const SquareBlock block(square);
    prepared.x_ = block.x;
    prepared.y_ = block.y;
    prepared.width_ = block.width;
    prepared.height_ = block.height;
    if (prepared.width_ <= 0 || prepared.height_ <= 0) return PreparedPhoto{};
    prepared.screenHeight_ = screenHeight;
    prepared.pixels_.resize(static_cast<size_t>(prepared.width_) * prepared.height_);
    ScalePhoto(pixels, width, height, stride, at, square, prepared.pixels_.data(), prepared.x_, prepared.y_,
               prepared.width_, prepared.height_);
    return prepared;
}

PreparedPhoto PreparedPhoto::FromKept(int x, int y, int width, int height, float screenHeight,
                                      std::vector<std::uint32_t> pixels) {
    PreparedPhoto kept;
    if (screenHeight <= 0) return kept;
    const SquareBlock block(PhotoSquare(screenHeight));
    if (x != block.x || y != block.y || width != block.width || height != block.height || width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * height)
        return kept;
    kept.x_ = x;
    kept.y_ = y;
    kept.width_ = width;
    kept.height_ = height;
    kept.screenHeight_ = screenHeight;
    kept.pixels_ = std::move(pixels);
    return kept;
}

PreparedPhoto PreparedPhoto::FromBitmap(Gdiplus::Bitmap& photo, float screenHeight) {
    const int width = static_cast<int>(photo.GetWidth());
    const int height = static_cast<int>(photo.GetHeight());
    if (width <= 0 || height <= 0) return PreparedPhoto{};
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (photo.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return PreparedPhoto{};
    PreparedPhoto prepared;
    if (data.Stride > 0 && data.Stride % 4 == 0)
        prepared =
            FromPixels(static_cast<const std::uint32_t*>(data.Scan0), width, height, data.Stride / 4, screenHeight);
    photo.UnlockBits(&data);
    return prepared;
}

}  // namespace screen
