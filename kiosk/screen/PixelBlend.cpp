#include "kiosk/screen/PixelBlend.h"

namespace screen::pixels {

void CoverSpan(LayerPixel* row, std::uint32_t* drawnRow, int x0, int x1, std::uint32_t argb) {
    for (int x = x0; x < x1; ++x) {
        if (drawnRow[x]) {
            Cover(row[x], drawnRow[x]);
            drawnRow[x] = 0;
        }
        Cover(row[x], argb);
    }
}

namespace {

// The layer over an opaque-or-not premultiplied background pixel.
inline std::uint32_t UnderLayer(const LayerPixel& p, std::uint32_t bg) {
    const std::uint32_t w = p.weight;
    const std::uint32_t b = (p.b * 256u + (bg & 0xFF) * w + 32768u) >> 16;
    const std::uint32_t g = (p.g * 256u + ((bg >> 8) & 0xFF) * w + 32768u) >> 16;
    const std::uint32_t r = (p.r * 256u + ((bg >> 16) & 0xFF) * w + 32768u) >> 16;
    const std::uint32_t a = 255u - (((255u - (bg >> 24)) * w + 32768u) >> 16);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// GDI+'s own blend of a straight-alpha colour over an opaque pixel, truncating as it does.
inline std::uint32_t DrawnOver(std::uint32_t drawn, std::uint32_t dst) {
    const std::uint32_t a = drawn >> 24;
    if (a == 255) return drawn;
    const std::uint32_t keep = 255 - a;
    const std::uint32_t b = ((dst & 0xFF) * keep + (drawn & 0xFF) * a) / 255;
    const std::uint32_t g = (((dst >> 8) & 0xFF) * keep + ((drawn >> 8) & 0xFF) * a) / 255;
    const std::uint32_t r = (((dst >> 16) & 0xFF) * keep + ((drawn >> 16) & 0xFF) * a) / 255;
    return (dst & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

template <typename Background>
void Compose(std::uint32_t* out, const LayerPixel* layer, const std::uint32_t* drawn, std::size_t count,
             Background background) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p = UnderLayer(layer[i], background(i));
        if (const std::uint32_t d = drawn[i]) p = DrawnOver(d, p);
        out[i] = p;
    }
}

}  // namespace

void ComposeFrame(std::uint32_t* out, const LayerPixel* layer, const std::uint32_t* drawn, const std::uint32_t* bg,
                  const std::uint32_t* next, std::uint32_t fade, std::uint32_t plainColour, std::size_t count) {
    if (!bg)
        Compose(out, layer, drawn, count, [plainColour](std::size_t) { return plainColour; });
    else if (!next || fade == 0)
        Compose(out, layer, drawn, count, [bg](std::size_t i) { return bg[i]; });
    else
        Compose(out, layer, drawn, count,
                [bg, next, fade](std::size_t i) { return Over(Scale(next[i], fade), bg[i]); });
}

}  // namespace screen::pixels
