// The background loader: which files it lists, in which order, its stop flag, and its
// notice reaching a window while it runs on another thread.
#include "kiosk/screen/BackgroundLoader.h"
#include "framework/WindowNotice.h"
#include "kiosk/KioskMessages.h"
#include "tests/kiosk/screen/ScreenTestSupport.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <future>

using namespace screen;
using testing_support::MakeTempFolder;
using testing_support::WriteFileBytes;

namespace {

class BackgroundLoader : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = MakeTempFolder(L"loader-program");
        configured_ = MakeTempFolder(L"loader-configured");
        ::CreateDirectoryW((program_ + L"\\gfx").c_str(), nullptr);
    }
    void Touch(const std::wstring& path) { ASSERT_TRUE(WriteFileBytes(path, "x")); }

    std::vector<std::wstring> Load(const std::wstring& folder) {
        std::vector<std::wstring> pending;
        std::atomic<bool> stop{false};
        LoadBackgroundList(BuiltInBackgroundsPattern(program_), folder, pending, stop);
        return pending;
    }

    std::wstring program_, configured_;
};

}  // namespace

TEST_F(BackgroundLoader, ConfiguredPicturesBeatTheBuiltInOnes) {
    for (int i = 0; i < 10; ++i) Touch(program_ + L"\\gfx\\built" + std::to_wstring(i) + L".jpg");
    Touch(configured_ + L"\\zebra.jpg");
    Touch(configured_ + L"\\Apple.png");
    ::CreateDirectoryW((configured_ + L"\\sub").c_str(), nullptr);
    EXPECT_EQ(Load(configured_),
              (std::vector<std::wstring>{configured_ + L"\\Apple.png", configured_ + L"\\zebra.jpg"}));
}

TEST_F(BackgroundLoader, BuiltInPicturesWhenTheFolderGivesNone) {
    Touch(program_ + L"\\gfx\\b.jpg");
    Touch(program_ + L"\\gfx\\a.jpg");
    Touch(program_ + L"\\gfx\\readme.txt");
    ::CreateDirectoryW((program_ + L"\\gfx\\folder.jpg").c_str(), nullptr);
    const std::vector<std::wstring> builtIn{program_ + L"\\gfx\\a.jpg", program_ + L"\\gfx\\b.jpg"};
    EXPECT_EQ(Load(L""), builtIn);
    EXPECT_EQ(Load(configured_), builtIn);                 // empty folder
    EXPECT_EQ(Load(configured_ + L"\\missing"), builtIn);  // no such folder
    // Ordinal order of the UTF-16 paths: capitals, then '_', then small letters.
    Touch(configured_ + L"\\b.jpg");
    Touch(configured_ + L"\\B.jpg.bak");
    Touch(configured_ + L"\\_x.jpg");
    Touch(configured_ + L"\\a.txt");
    EXPECT_EQ(Load(configured_), (std::vector<std::wstring>{configured_ + L"\\B.jpg.bak", configured_ + L"\\_x.jpg",
                                                            configured_ + L"\\a.txt", configured_ + L"\\b.jpg"}));
}

TEST_F(BackgroundLoader, StopsAtOnceWhenAskedTo) {
    Touch(program_ + L"\\gfx\\a.jpg");
    Touch(configured_ + L"\\c.jpg");
    std::vector<std::wstring> pending;
    std::atomic<bool> stop{true};
    LoadBackgroundList(BuiltInBackgroundsPattern(program_), configured_, pending, stop);
    EXPECT_TRUE(pending.empty());
}

namespace {
std::atomic<int> notices{0};
LRESULT CALLBACK NoticeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_BACKGROUNDS_READY) {
        ++notices;
        return 1;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

TEST_F(BackgroundLoader, RunsOffTheWindowThreadAndSendsItsNotice) {
    Touch(configured_ + L"\\one.jpg");
    Touch(configured_ + L"\\two.jpg");
    WNDCLASSW wc{};
    wc.lpfnWndProc = NoticeWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EbxBackgroundNoticeTest";
    ::RegisterClassW(&wc);
    HWND window =
        ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    std::vector<std::wstring> pending;
    std::atomic<bool> stop{false};
    const std::wstring pattern = BuiltInBackgroundsPattern(program_);
    notices = 0;
    auto job = std::async(std::launch::async, [&] {
        LoadBackgroundList(pattern, configured_, pending, stop);
        fw::SendNotice(window, WM_BACKGROUNDS_READY);
    });
    // The notice is sent: it is handled here, on the window's thread, while the job waits.
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            return notices.load() == 1;
        },
        5000, 5));
    job.get();
    EXPECT_EQ(pending.size(), 2u);

    // A window that never answers holds the loader up for about a second, not more.
    notices = 0;
    const DWORD start = ::GetTickCount();
    std::async(std::launch::async, [&] { fw::SendNotice(window, WM_BACKGROUNDS_READY); }).get();
    const DWORD waited = ::GetTickCount() - start;
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, 3000u);
    ::DestroyWindow(window);
}
