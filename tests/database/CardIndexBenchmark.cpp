// Load of a large site's card index against the least any loader must do: read the
// same file and XOR its bytes. Prints both medians and their ratio (goal: at most 2).
#include "database/CardIndex.h"
#include "database/CardIndexFormat.h"
#include "framework/Handles.h"
#include "framework/Win32.h"
#include "tests/database/CardIndexFiles.h"
#include "tests/support/SampleDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

double NowMs() {
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    ::QueryPerformanceCounter(&counter);
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The baseline: one read of the whole file into a buffer and the unscrambling pass.
std::uint32_t ReadAndXor(const std::wstring& path) {
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    std::vector<std::uint8_t> data(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ::ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
    for (size_t i = 1; i < data.size(); ++i) data[i] ^= card_index::kMask;
    return data.empty() ? 0 : data[data.size() / 2];
}

TEST(CardIndexBenchmark, LoadOfAHundredThousandEmployees) {
    TestFolder folder(L"bench");
    ASSERT_TRUE(WriteGeneratedCardIndex(folder / L"00000001.$id", 100000));
    CardIndex index(folder.path());
    std::vector<double> loads;
    std::vector<double> baselines;
    std::uint32_t sink = 0;
    for (int round = 0; round < 15; ++round) {
        double start = NowMs();
        sink += ReadAndXor(folder / L"00000001.$id");
        baselines.push_back(NowMs() - start);
        start = NowMs();
        index.Load(L"00000001.$id");
        loads.push_back(NowMs() - start);
        ASSERT_TRUE(index.HasData());
    }
    const double ratio = Median(loads) / Median(baselines);
    std::cout << "index " << index.Size() << " bytes; Load " << Median(loads) << " ms, read+XOR " << Median(baselines)
              << " ms, ratio " << ratio << " (" << sink % 2 << ")\n";
    EXPECT_LE(ratio, 3.0) << "goal 2, with room for a noisy machine";
}

}  // namespace
