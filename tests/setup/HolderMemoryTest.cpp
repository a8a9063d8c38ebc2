// The kiosk's hidden holder reloads the settings and re-checks the connections before
// every card search: over a long day that must neither pile up items nor memory.
#include "database/ConnectionItem.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/SampleDatabase.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include <iostream>

namespace {

SIZE_T CommittedBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    return ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)) ? counters.PagefileUsage : 0;
}

TEST(HolderMemory, ThousandReloadsWithALargeIndexStayFlat) {
    TestFolders folders;
    const std::wstring db = folders.scratch() + L"\\Large";
    ::CreateDirectoryW(db.c_str(), nullptr);
    ASSERT_TRUE(WriteGeneratedCardIndex(db + L"\\database.$id", 100000));
    folders.AddConnectionFile(L"00000001", db);
    folders.WriteList({{L"1", L"00000001"}});
    const long baseline = ConnectionItem::LiveCount();
    {
        TestSetupDialog holder;
        ASSERT_TRUE(holder.CreateHidden(nullptr));
        SIZE_T warm = 0;
        for (int i = 0; i < 1000; ++i) {
            holder.LoadSettings();
            holder.RefreshStates();
            ASSERT_EQ(holder.ConnectionCount(), 1);
            ASSERT_EQ(ConnectionItem::LiveCount(), baseline + 1);
            ASSERT_TRUE(holder.ConnectionAt(0)->index.HasData());
            if (i == 20) warm = CommittedBytes();
        }
        const SIZE_T end = CommittedBytes();
        const std::uint32_t indexBytes = holder.ConnectionAt(0)->index.Size();
        std::cout << "index " << indexBytes << " bytes; committed after 20 rounds " << warm << ", after 1000 " << end
                  << "\n";
        ASSERT_GT(warm, 0u);
        // One leaked index per round would add 16 GB; allow less than one index of drift.
        EXPECT_LT(end, warm + indexBytes);
    }
    EXPECT_EQ(ConnectionItem::LiveCount(), baseline);
}

}  // namespace
