#pragma once
// Blends over 32-bit pixels 0xAARRGGBB, the memory order of GDI+ pictures and of a
// 32-bit GDI DIB. The screen picture and the backgrounds are premultiplied; what GDI+
// draws for the state (texts, photo) is kept with straight alpha, as GDI+ leaves it on
// a clear ARGB picture.
#include <cstddef>
#include <cstdint>

namespace screen::pixels {

// x * a / 255 for both 8-bit channels held in bits 0-7 and 16-23, rounded.
inline std::uint32_t ScalePair(std::uint32_t pair, std::uint32_t a) {
    std::uint32_t t = pair * a + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Every channel times a / 255.
inline std::uint32_t Scale(std::uint32_t p, std::uint32_t a) {
    return ScalePair(p & 0x00FF00FFu, a) | (ScalePair((p >> 8) & 0x00FF00FFu, a) << 8);
}

// src over dst; both premultiplied.
inline std::uint32_t Over(std::uint32_t src, std::uint32_t dst) { return src + Scale(dst, 255 - (src >> 24)); }

// Straight-alpha src over straight-alpha dst.
inline std::uint32_t StraightOver(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t sa = src >> 24;
    if (sa == 255 || (dst >> 24) == 0) return src;
    const std::uint32_t da = ((dst >> 24) * (255 - sa) + 127) / 255;
    const std::uint32_t a = sa + da;
    std::uint32_t result = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (((src >> shift) & 0xFF) * sa + ((dst >> shift) & 0xFF) * da + a / 2) / a;
        result |= c << shift;
    }
    return result;
}

// One pixel of the state's layer with more precision than 8 bits, so that the fills laid
// on top of each other add no rounding of their own: the premultiplied colour in 1/256
// of a level, and the weight left to what lies below, in 1/65535.
struct LayerPixel {
    std::uint16_t b = 0, g = 0, r = 0;
    std::uint16_t weight = 65535;
};

// A straight-alpha colour laid over a layer pixel.
inline void Cover(LayerPixel& p, std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 0) return;
    const std::uint32_t keep = 255 - a;
    p.b = static_cast<std::uint16_t>((p.b * keep + (argb & 0xFF) * a * 256 + 127) / 255);
    p.g = static_cast<std::uint16_t>((p.g * keep + ((argb >> 8) & 0xFF) * a * 256 + 127) / 255);
    p.r = static_cast<std::uint16_t>((p.r * keep + ((argb >> 16) & 0xFF) * a * 256 + 127) / 255);
    p.weight = static_cast<std::uint16_t>((p.weight * keep + 127) / 255);
}

// Lays colour over row[x0..x1), first moving what was drawn there (straight alpha) into
// the layer beneath it, since the fill covers it.
void CoverSpan(LayerPixel* row, std::uint32_t* drawnRow, int x0, int x1, std::uint32_t argb);

// One frame: the background (plain opaque colour when bg is null, else bg with next over
// it at opacity fade of 255 when next is given), the layer over it, then what GDI+ drew.
void ComposeFrame(std::uint32_t* out, const LayerPixel* layer, const std::uint32_t* drawn, const std::uint32_t* bg,
                  const std::uint32_t* next, std::uint32_t fade, std::uint32_t plainColour, std::size_t count);

}  // namespace screen::pixels
