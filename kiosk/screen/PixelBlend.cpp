#include "kiosk/screen/PixelBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
void ComposeScalar(std::uint32_t* out, const LayerPixel* layer, const std::uint32_t* drawn, std::size_t from,
                   std::size_t to, Background background) {
    for (std::size_t i = from; i < to; ++i) {
        std::uint32_t p = UnderLayer(layer[i], background(i));
        if (const std::uint32_t d = drawn[i]) p = DrawnOver(d, p);
        out[i] = p;
    }
}

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes; the same sums as the scalar code.
inline __m128i Div255(__m128i x) {
    const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Two pixels' channels b g r a in 16-bit lanes, each channel's lanes copied from its alpha.
inline __m128i AlphaOf(__m128i p) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two layer pixels over two background pixels (16-bit lanes).
inline __m128i UnderLayer2(__m128i layer, __m128i bg) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    const __m128i weight = AlphaOf(layer);
    // Colour lanes: c + bg * w; the alpha lane works on 255 - alpha and flips back.
    const __m128i colour = _mm_andnot_si128(alphaLanes, layer);
    const __m128i under = _mm_xor_si128(bg, _mm_and_si128(alphaLanes, lowByte));
    const __m128i scaled = _mm_mulhi_epu16(_mm_slli_epi16(under, 8), weight);
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(colour, scaled), _mm_set1_epi16(128)), 8);
    return _mm_xor_si128(sum, _mm_and_si128(alphaLanes, lowByte));
}

inline __m128i Fade2(__m128i next, __m128i bg, __m128i fade) {
    const __m128i src = Div255(_mm_mullo_epi16(next, fade));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), AlphaOf(src));
    return _mm_add_epi16(src, Div255(_mm_mullo_epi16(bg, keep)));
}

// Background pixels i..i+3 as two registers of two pixels in 16-bit lanes.
struct Pair {
    __m128i lo, hi;
};

template <typename Background>
void ComposeFrom(std::uint32_t* out, const LayerPixel* layer, const std::uint32_t* drawn, std::size_t count,
                 Background background) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Pair bg = background(i);
        const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + i));
        const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + i + 2));
        const __m128i packed = _mm_packus_epi16(UnderLayer2(l0, bg.lo), UnderLayer2(l1, bg.hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(drawn + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, zero)) != 0xFFFF)
            for (std::size_t k = i; k < i + 4; ++k)
                if (drawn[k]) out[k] = DrawnOver(drawn[k], out[k]);
    }
    std::size_t done = i;
    for (; done < count; ++done) {
        // The last few pixels: the scalar sums, one background pixel at a time.
        const Pair bg = background(done & ~std::size_t{3});
        alignas(16) std::uint16_t lanes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bg.lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), bg.hi);
        const std::uint16_t* p = lanes + (done & 3) * 4;
        const std::uint32_t pixel =
            (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        std::uint32_t v = UnderLayer(layer[done], pixel);
        if (drawn[done]) v = DrawnOver(drawn[done], v);
        out[done] = v;
    }
}

inline Pair Unpack(const std::uint32_t* p, std::size_t i, std::size_t count) {
    __m128i v;
    if (i + 4 <= count) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    } else {
        alignas(16) std::uint32_t tail[4] = {};
        for (std::size_t k = i; k < count; ++k) tail[k - i] = p[k];
        v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
    }
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}
#endif

}  // namespace

void ComposeFrame(std::uint32_t* out, const LayerPixel* layer, const std::uint32_t* drawn, const std::uint32_t* bg,
                  const std::uint32_t* next, std::uint32_t fade, std::uint32_t plainColour, std::size_t count) {
#if defined(__SSE2__)
    if (!bg) {
        const Pair plain = Unpack(&plainColour, 0, 1);
        const __m128i one = _mm_unpacklo_epi64(plain.lo, plain.lo);
        ComposeFrom(out, layer, drawn, count, [one](std::size_t) { return Pair{one, one}; });
    } else if (!next || fade == 0) {
        ComposeFrom(out, layer, drawn, count, [bg, count](std::size_t i) { return Unpack(bg, i, count); });
    } else {
        const __m128i f = _mm_set1_epi16(static_cast<short>(fade));
        ComposeFrom(out, layer, drawn, count, [bg, next, f, count](std::size_t i) {
            const Pair b = Unpack(bg, i, count), n = Unpack(next, i, count);
            return Pair{Fade2(n.lo, b.lo, f), Fade2(n.hi, b.hi, f)};
        });
    }
#else
    if (!bg) ComposeScalar(out, layer, drawn, 0, count, [plainColour](std::size_t) { return plainColour; });
    else if (!next || fade == 0) ComposeScalar(out, layer, drawn, 0, count, [bg](std::size_t i) { return bg[i]; });
    else
        ComposeScalar(out, layer, drawn, 0, count,
                      [bg, next, fade](std::size_t i) { return Over(Scale(next[i], fade), bg[i]); });
#endif
}

}  // namespace screen::pixels
