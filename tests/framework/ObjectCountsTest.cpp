// The program's own count of its GDI and GDI+ objects, as a watcher outside the process
// reads it: every owner that takes an object counts it once, whatever moves it between
// owners, and every GDI+ object made with new is counted until it is deleted.
#include "framework/GdiplusSession.h"
#include "framework/Handles.h"
#include "tests/support/ProcessFigures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

fw::ObjectCounts Now() {
    fw::ObjectCounts counts{};
    EXPECT_TRUE(ReadObjectCounts(::GetCurrentProcessId(), counts));
    return counts;
}

TEST(ObjectCounts, GdiOwnersCountWhatTheyHoldAcrossMovesResetsAndReleases) {
    fw::CountGdiObject(0);  // publishes the counts
    const fw::ObjectCounts before = Now();
    {
        fw::UniqueBrush brush(::CreateSolidBrush(RGB(1, 2, 3)));
        fw::UniqueMemDc dc(::CreateCompatibleDC(nullptr));
        EXPECT_EQ(Now().gdiLive, before.gdiLive + 2);
        fw::UniqueBrush moved(std::move(brush));
        fw::UniqueBrush assigned;
        assigned = std::move(moved);
        EXPECT_EQ(Now().gdiLive, before.gdiLive + 2) << "moves count nothing";
        assigned.reset(::CreateSolidBrush(RGB(4, 5, 6)));  // the first one freed
        EXPECT_EQ(Now().gdiLive, before.gdiLive + 2);
        const HDC given = dc.release();
        EXPECT_EQ(Now().gdiLive, before.gdiLive + 1) << "released: no longer the owner's";
        ::DeleteDC(given);
        fw::UniquePen none(nullptr);
        EXPECT_EQ(Now().gdiLive, before.gdiLive + 1);
    }
    const fw::ObjectCounts after = Now();
    EXPECT_EQ(after.gdiLive, before.gdiLive);
    EXPECT_EQ(after.gdiMade, before.gdiMade + 3);
}

TEST(ObjectCounts, GdiplusObjectsMadeWithNewAreCountedUntilDeleted) {
    fw::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Startup(false));
    fw::CountGdiplusBlock(0);
    const fw::ObjectCounts before = Now();
    {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(16, 16, PixelFormat32bppARGB);
        auto graphics = std::make_unique<Gdiplus::Graphics>(bitmap.get());
        Gdiplus::SolidBrush onTheStack(Gdiplus::Color(255, 0, 0));
        graphics->FillRectangle(&onTheStack, 0, 0, 8, 8);
        EXPECT_EQ(Now().gdiplusLive, before.gdiplusLive + 2);
    }
    const fw::ObjectCounts after = Now();
    EXPECT_EQ(after.gdiplusLive, before.gdiplusLive);
    EXPECT_EQ(after.gdiplusMade, before.gdiplusMade + 2);
}

}  // namespace
