#include "tools/fuzz/Mutator.h"

#include <algorithm>
#include <iterator>

namespace {

// Values that lengths, counts and offsets get wrong most: zero, one, the ends of each width.
constexpr std::uint64_t kEdgeValues[] = {0,          1,          2,          0x7F,      0x80,    0xFF,
                                         0x100,      0x7FFF,     0x8000,     0xFFFF,    0x10000, 0x7FFFFFFF,
                                         0x80000000, 0xFFFFFFFF, 0x40000000, 0x3FFFFFFF};

// Characters that the parsers give a meaning: line ends, separators, brackets, markers.
constexpr std::uint8_t kMeaningful[] = {'\r', '\n', '=',  ';',  '/',  ',', '[', ']', '"', '\\', ' ', 0,
                                        0xFF, 0xFE, 0x5E, 0x0D, 0x0A, '-', '+', 'x', '0', '9',  'F'};

void SetLittleEndian(Bytes& data, std::size_t at, unsigned width, std::uint64_t value) {
    for (unsigned i = 0; i < width && at + i < data.size(); ++i)
        data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint64_t FuzzRandom::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Mutator::Mutator(std::vector<Bytes> seeds, std::size_t maxSize) : seeds_(std::move(seeds)), maxSize_(maxSize) {
    if (seeds_.empty()) seeds_.emplace_back();
}

Bytes Mutator::Make(std::uint64_t runSeed, std::uint64_t index) const {
    FuzzRandom random(runSeed * 0xD1B54A32D192ED03ull + index);
    Bytes data = seeds_[random.Below(seeds_.size())];
    const std::size_t mutations = 1 + random.Below(8);
    for (std::size_t i = 0; i < mutations; ++i) MutateOnce(data, random);
    if (data.size() > maxSize_) data.resize(maxSize_);
    return data;
}

void Mutator::MutateOnce(Bytes& data, FuzzRandom& random) const {
    const std::size_t size = data.size();
    const std::size_t at = random.Below(size + 1);
    switch (random.Below(9)) {
        case 0:  // flip one bit
            if (size) data[random.Below(size)] ^= static_cast<std::uint8_t>(1u << random.Below(8));
            break;
        case 1:  // set a byte, to anything or to a character with a meaning
            if (size) {
                data[random.Below(size)] = random.OneIn(2) ? static_cast<std::uint8_t>(random.Next())
                                                           : kMeaningful[random.Below(std::size(kMeaningful))];
            }
            break;
        case 2: {  // insert a few bytes
            Bytes inserted(1 + random.Below(random.OneIn(8) ? 4096 : 8));
            const std::uint8_t fill = kMeaningful[random.Below(std::size(kMeaningful))];
            for (auto& b : inserted) b = random.OneIn(2) ? fill : static_cast<std::uint8_t>(random.Next());
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
            break;
        }
        case 3: {  // delete a range
            const std::size_t count =
                std::min(size - std::min(at, size), 1 + random.Below(random.OneIn(4) ? size + 1 : 16));
            data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + count));
            break;
        }
        case 4: {  // duplicate a range, sometimes many times over
            if (!size) break;
            const std::size_t from = random.Below(size);
            const std::size_t count = 1 + random.Below(std::min<std::size_t>(size - from, 256));
            const Bytes piece(data.begin() + static_cast<std::ptrdiff_t>(from),
                              data.begin() + static_cast<std::ptrdiff_t>(from + count));
            const std::size_t times = random.OneIn(8) ? 1 + random.Below(200) : 1;
            for (std::size_t i = 0; i < times && data.size() < maxSize_; ++i) {
                data.insert(data.begin() + static_cast<std::ptrdiff_t>(std::min(at, data.size())), piece.begin(),
                            piece.end());
            }
            break;
        }
        case 5: {  // splice: our front with another seed's back
            const Bytes& other = seeds_[random.Below(seeds_.size())];
            const std::size_t from = random.Below(other.size() + 1);
            data.resize(at);
            data.insert(data.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        case 6: {  // a length or offset field set to an edge value, or moved by a little
            if (!size) break;
            const unsigned width = 1u << random.Below(3);  // 1, 2 or 4 bytes
            const std::size_t field = random.Below(size);
            std::uint64_t value = kEdgeValues[random.Below(std::size(kEdgeValues))];
            if (random.OneIn(3)) value = data[field] + (random.Below(5)) - 2;
            SetLittleEndian(data, field, width, value);
            break;
        }
        case 7:  // cut the input short
            data.resize(at);
            break;
        default: {  // swap two bytes
            if (size < 2) break;
            std::swap(data[random.Below(size)], data[random.Below(size)]);
            break;
        }
    }
}
