#pragma once
// Deterministic mutations of seed inputs: the same seed number gives the same inputs on
// every run and machine, so a failing input can always be made again from its number.
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// splitmix64: small, fast and fully specified, unlike the standard distributions.
class FuzzRandom {
public:
    explicit FuzzRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // A number in [0, bound); 0 when bound is 0.
    std::size_t Below(std::size_t bound) { return bound ? static_cast<std::size_t>(Next() % bound) : 0; }
    bool OneIn(unsigned n) { return Below(n) == 0; }

private:
    std::uint64_t state_;
};

class Mutator {
public:
    // Inputs never grow beyond maxSize bytes.
    Mutator(std::vector<Bytes> seeds, std::size_t maxSize);

    // The input number `index` of the run with `runSeed`: a seed, then one to eight
    // mutations (flipped bits, bytes set, inserted, deleted, duplicated, spliced with
    // another seed, and little-endian length fields set to edge values).
    Bytes Make(std::uint64_t runSeed, std::uint64_t index) const;

private:
    void MutateOnce(Bytes& data, FuzzRandom& random) const;

    std::vector<Bytes> seeds_;
    std::size_t maxSize_;
};
