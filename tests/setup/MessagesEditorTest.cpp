// The messages editor and its edit control, created in this process: the page's rows laid
// out from the hidden templates, scrolling by bar and wheel, reset, OK and Cancel; the
// edit's key notice, forwarding and frame; and the edited texts on the kiosk's screens.
#include "framework/Controls.h"
#include "framework/Handles.h"
#include "kiosk/KioskStates.h"
#include "kiosk/screen/ScreenDrawing.h"
#include "setup/CKVTEdit.h"
#include "setup/CSetMessagesDlg.h"
#include "setup/SetupResources.h"
#include "setup/TerminalMessages.h"
#include "tests/kiosk/screen/ScreenTestSupport.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace {

const std::vector<std::wstring> kTexts = {L"Первое\r\nсообщение", L"Второе", L"Третье"};

int HeightOf(const RECT& r) { return r.bottom - r.top; }
LONG Style(HWND w) { return ::GetWindowLongW(w, GWL_STYLE); }

class MessagesEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor_.Texts() = kTexts;
        ASSERT_TRUE(editor_.Create(nullptr));
        ::ShowWindow(editor_.GetSafeHwnd(), SW_SHOWNA);
        page_ = editor_.Page().GetSafeHwnd();
        ASSERT_NE(page_, nullptr);
    }
    HWND Item(int id) const { return ::GetDlgItem(page_, id); }
    HWND Edit(int index) const { return Item(IDC_MESSAGE_EDIT_FIRST + index); }
    std::wstring EditText(int index) const { return fw::GetWindowTextString(Edit(index)); }
    RECT Rect(int id) const { return fw::GetItemRect(page_, id); }
    void Scroll(int code) const { ::SendMessageW(page_, WM_VSCROLL, MAKEWPARAM(code, 0), 0); }
    void Wheel(HWND target, int delta) const { ::SendMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0); }

    CSetMessagesDlg editor_;
    HWND page_ = nullptr;
};

TEST_F(MessagesEditorTest, RowsCopyTheHiddenTemplatesOneRowStepApart) {
    EXPECT_EQ(fw::GetWindowTextString(editor_.GetSafeHwnd()),
              L"Терминал Контроля Наличия Алкоголя - Настройка сообщений");
    RECT frame{};
    ::GetWindowRect(editor_.GetDlgItem(IDC_MESSAGES_PAGE_FRAME), &frame);
    RECT page{};
    ::GetWindowRect(page_, &page);
    EXPECT_TRUE(::EqualRect(&frame, &page)) << "the page lies on the frame";
    EXPECT_TRUE(::IsWindowVisible(page_));
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_MESSAGE_LABEL_TEMPLATE)));
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_MESSAGE_EDIT_TEMPLATE)));

    const RECT label = Rect(IDC_MESSAGE_LABEL_TEMPLATE);
    const RECT edit = Rect(IDC_MESSAGE_EDIT_TEMPLATE);
    const int step = 3 * HeightOf(label) + HeightOf(edit);
    EXPECT_EQ(editor_.Page().RowStep(), step);
    const RECT formatting = fw::CEdit::FormattingRectOf(Item(IDC_MESSAGE_EDIT_TEMPLATE));
    const HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < 3; ++i) {
        HWND rowLabel = Item(IDC_MESSAGE_LABEL_FIRST + i);
        ASSERT_NE(rowLabel, nullptr) << i;
        EXPECT_EQ(fw::GetWindowTextString(rowLabel), TerminalMessageCaption(static_cast<TerminalMessage>(i)));
        EXPECT_EQ(EditText(i), kTexts[i]);
        RECT l = Rect(IDC_MESSAGE_LABEL_FIRST + i), e = Rect(IDC_MESSAGE_EDIT_FIRST + i);
        ::OffsetRect(&l, 0, -i * step);
        ::OffsetRect(&e, 0, -i * step);
        EXPECT_TRUE(::EqualRect(&l, &label)) << i;
        EXPECT_TRUE(::EqualRect(&e, &edit)) << i;
        EXPECT_EQ(Style(Edit(i)), Style(Item(IDC_MESSAGE_EDIT_TEMPLATE)) | WS_VISIBLE) << i;
        EXPECT_EQ(Style(rowLabel), Style(Item(IDC_MESSAGE_LABEL_TEMPLATE)) | WS_VISIBLE) << i;
        EXPECT_EQ(::GetWindowLongW(Edit(i), GWL_EXSTYLE),
                  ::GetWindowLongW(Item(IDC_MESSAGE_EDIT_TEMPLATE), GWL_EXSTYLE));
        // The template's rectangle given to the edit, which takes its own margins off its
        // sides and rounds the bottom down to whole lines of its font.
        const RECT f = fw::CEdit::FormattingRectOf(Edit(i));
        const DWORD margins = static_cast<DWORD>(::SendMessageW(Edit(i), EM_GETMARGINS, 0, 0));
        EXPECT_EQ(f.left, formatting.left + LOWORD(margins)) << i;
        EXPECT_EQ(f.right, formatting.right - HIWORD(margins)) << i;
        EXPECT_EQ(f.top, formatting.top) << i;
        EXPECT_LE(f.bottom, formatting.bottom) << i;
        EXPECT_GT(f.bottom, formatting.bottom - 20) << i;
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(Edit(i), WM_GETFONT, 0, 0)), font);
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(rowLabel, WM_GETFONT, 0, 0)), font);
    }
    EXPECT_TRUE(Style(Edit(0)) & ES_MULTILINE);
    EXPECT_TRUE(Style(Edit(0)) & ES_WANTRETURN);

    int low = -1, high = -1;
    ::GetScrollRange(page_, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, MessagesScrollLimit(3 * step, step));
    EXPECT_EQ(editor_.Page().ScrollLimit(), high);
}

TEST(MessagesScrollLimit, LeavesTwoAndAHalfRowsInViewTruncated) {
    EXPECT_EQ(MessagesScrollLimit(180, 60), 30);
    EXPECT_EQ(MessagesScrollLimit(291, 97), 48);
    EXPECT_EQ(MessagesScrollLimit(120, 60), 0);
    EXPECT_EQ(MessagesScrollLimit(0, 60), 0);
}

TEST_F(MessagesEditorTest, BarAndWheelScrollThePageAndNeverTheEdit) {
    const int limit = editor_.Page().ScrollLimit();
    ASSERT_GE(limit, 20) << "the page must be able to scroll for this test";
    const RECT top = Rect(IDC_MESSAGE_EDIT_FIRST);
    ::SetFocus(Edit(2));
    ::SendMessageW(Edit(2), EM_SETSEL, 1, 3);

    Scroll(SB_LINEDOWN);
    EXPECT_EQ(editor_.Page().ScrollPosition(), 10);
    EXPECT_EQ(::GetScrollPos(page_, SB_VERT), 10);
    EXPECT_EQ(Rect(IDC_MESSAGE_EDIT_FIRST).top, top.top - 10) << "the contents moved";
    EXPECT_EQ(::GetFocus(), Edit(2)) << "scrolling never moves the focus";
    DWORD start = 0, end = 0;
    ::SendMessageW(Edit(2), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u) << "nor changes the selection";

    Scroll(SB_PAGEDOWN);
    EXPECT_EQ(editor_.Page().ScrollPosition(), limit) << "clamped";
    Scroll(SB_LINEUP);
    EXPECT_EQ(editor_.Page().ScrollPosition(), limit - 10);
    ::SendMessageW(page_, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 0);
    EXPECT_EQ(editor_.Page().ScrollPosition(), 3);
    EXPECT_EQ(Rect(IDC_MESSAGE_EDIT_FIRST).top, top.top - 3);

    // An edit with more lines than it shows: the wheel over it moves the page by 10.
    ::SetWindowTextW(Edit(1), L"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
    ::SendMessageW(Edit(1), EM_SETSEL, 0, 0);
    ::SendMessageW(Edit(1), EM_SCROLLCARET, 0, 0);
    ASSERT_EQ(::SendMessageW(Edit(1), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    Wheel(Edit(1), -WHEEL_DELTA);
    EXPECT_EQ(editor_.Page().ScrollPosition(), 13);
    Wheel(Edit(1), -3 * WHEEL_DELTA);
    EXPECT_EQ(editor_.Page().ScrollPosition(), 23) << "10 pixels whatever the delta";
    Wheel(Edit(1), 1);
    EXPECT_EQ(editor_.Page().ScrollPosition(), 13);
    EXPECT_EQ(::SendMessageW(Edit(1), EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the edit never scrolls by wheel";
    Wheel(page_, WHEEL_DELTA);
    EXPECT_EQ(editor_.Page().ScrollPosition(), 3);
}

TEST_F(MessagesEditorTest, ResetShowsTheDefaultsAndOkReadsEveryRowInOrder) {
    ::SendMessageW(editor_.GetDlgItem(IDC_RESET_MESSAGES), BM_CLICK, 0, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(EditText(i), TerminalMessageDefault(static_cast<TerminalMessage>(i))) << i;
    }
    ::SetWindowTextW(Edit(2), L"Изменено");
    ::SendMessageW(editor_.GetDlgItem(IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(editor_.Texts(), (std::vector<std::wstring>{TerminalMessageDefault(MessageIdle),
                                                          TerminalMessageDefault(MessageResultGood), L"Изменено"}));
}

TEST_F(MessagesEditorTest, CancelKeepsTheTextsAsTheyWere) {
    ::SetWindowTextW(Edit(0), L"Изменено");
    ::SendMessageW(editor_.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(editor_.Texts(), kTexts);
}

// The page gives the focus on to the edit that had it, caret and selection kept; a wheel
// turn while a button has the focus scrolls the page.
TEST_F(MessagesEditorTest, ThePageHandsTheFocusBackToItsLastEditUnchanged) {
    ::SetFocus(Edit(1));
    ::SendMessageW(Edit(1), EM_SETSEL, 2, 2);
    ::SetFocus(editor_.GetDlgItem(IDOK));
    ::SetFocus(page_);
    EXPECT_EQ(::GetFocus(), Edit(1));
    DWORD start = 0, end = 0;
    ::SendMessageW(Edit(1), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 2u);

    ::SetFocus(editor_.GetDlgItem(IDOK));
    Wheel(editor_.GetDlgItem(IDOK), -WHEEL_DELTA);
    EXPECT_EQ(editor_.Page().ScrollPosition(), 10);
    EXPECT_EQ(::GetFocus(), editor_.GetDlgItem(IDOK));
}

// Escape in a multi-line edit closes its parent, the page: that is the editor's Cancel,
// and the page itself never ends.
TEST_F(MessagesEditorTest, ThePageNeverEndsAloneItsCloseIsTheEditorsCancel) {
    ::SetWindowTextW(Edit(0), L"Изменено");
    ::SendMessageW(page_, WM_CLOSE, 0, 0);
    // The dialog code answers the close with posted commands.
    WaitUntil(
        [&] {
            for (MSG msg; ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) ::DispatchMessageW(&msg);
            return !::IsWindowVisible(editor_.GetSafeHwnd()) || !(Style(page_) & WS_VISIBLE);
        },
        5000);
    EXPECT_TRUE(Style(page_) & WS_VISIBLE) << "the page stays part of the editor";
    EXPECT_FALSE(::IsWindowVisible(editor_.GetSafeHwnd())) << "the editor ended";
    EXPECT_EQ(editor_.Texts(), kTexts) << "as Cancel";
}

// The edit under a parent of the test's own that records what the edit tells it.
class EditParent : public fw::CWnd {
public:
    EditParent() {
        OnNotify(7, static_cast<UINT>(NM_KEYDOWN), [this](NMHDR* header) -> LRESULT {
            notices.push_back(*reinterpret_cast<NMKEY*>(header));
            return swallow;
        });
        OnMessage(WM_MOUSEWHEEL, [this](WPARAM w, LPARAM) -> LRESULT {
            wheels.push_back(GET_WHEEL_DELTA_WPARAM(w));
            return 0;
        });
        OnMessage(WM_MOUSEMOVE, [this](WPARAM, LPARAM l) -> LRESULT {
            moves.push_back(POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))});
            return 0;
        });
        OnMessage(WM_KILLFOCUS, [this](WPARAM w, LPARAM l) -> LRESULT {
            if (w == 0 && l == 0) ++focusNotices;
            return Default();
        });
    }
    LRESULT swallow = 0;
    std::vector<NMKEY> notices;
    std::vector<int> wheels;
    std::vector<POINT> moves;
    int focusNotices = 0;
};

class EditControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent_.CreateEx(0, L"Static", L"", WS_POPUP | WS_VISIBLE, RECT{50, 50, 350, 250}, nullptr, 0));
        ASSERT_TRUE(edit_.Create(ES_MULTILINE | ES_AUTOVSCROLL | WS_VISIBLE, 0, RECT{20, 30, 220, 70},
                                 parent_.GetSafeHwnd(), 7));
        ::SetFocus(edit_.GetSafeHwnd());
    }
    // A key as the keyboard gives it: posted, then translated into its character.
    void Press(UINT key) {
        ::PostMessageW(edit_.GetSafeHwnd(), WM_KEYDOWN, key, 1);
        ::PostMessageW(edit_.GetSafeHwnd(), WM_KEYUP, key, 0xC0000001);
        PumpUntil([] { return false; }, 200);
    }

    EditParent parent_;
    CKVTEdit edit_;
};

TEST_F(EditControlTest, StartsWithItsConstructionValuesAndTheDefaultFont) {
    EXPECT_EQ(edit_.textColour, RGB(0, 0, 0));
    EXPECT_EQ(edit_.backColour, RGB(255, 255, 255));
    EXPECT_EQ(edit_.forwardMouseMove, 0);
    EXPECT_EQ(edit_.forwardWheel, 0);
    EXPECT_EQ(edit_.bottomLine, 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(edit_.GetSafeHwnd(), WM_GETFONT, 0, 0)),
              static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));

    edit_.textColour = RGB(10, 20, 30);
    edit_.backColour = RGB(40, 50, 60);
    const fw::ScopedGetDc dc(edit_.GetSafeHwnd());
    const auto brush = ::SendMessageW(parent_.GetSafeHwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.get()),
                                      reinterpret_cast<LPARAM>(edit_.GetSafeHwnd()));
    LOGBRUSH described{};
    ASSERT_NE(::GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof(described), &described), 0);
    EXPECT_EQ(described.lbColor, RGB(255, 255, 255)) << "the brush of its construction";
    EXPECT_EQ(::GetTextColor(dc.get()), RGB(10, 20, 30));
    EXPECT_EQ(::GetBkColor(dc.get()), RGB(40, 50, 60));
}

TEST_F(EditControlTest, KeysTheParentAnswersNonZeroNeverReachTheText) {
    Press('B');
    ASSERT_EQ(parent_.notices.size(), 1u);
    const NMKEY& notice = parent_.notices[0];
    EXPECT_EQ(notice.hdr.hwndFrom, edit_.GetSafeHwnd());
    EXPECT_EQ(notice.hdr.idFrom, 7u);
    EXPECT_EQ(notice.hdr.code, static_cast<UINT>(NM_KEYDOWN));
    EXPECT_EQ(notice.nVKey, static_cast<UINT>('B'));
    EXPECT_EQ(edit_.GetText(), L"b");

    parent_.swallow = 1;
    Press('C');
    Press(VK_BACK);
    EXPECT_EQ(parent_.notices.size(), 3u);
    EXPECT_EQ(edit_.GetText(), L"b") << "neither the character nor the backspace arrived";
    parent_.swallow = 0;
    Press('D');
    EXPECT_EQ(edit_.GetText(), L"bd");
}

TEST_F(EditControlTest, ForwardsWheelAndMovesOnlyWhenAskedAndReportsFocusLoss) {
    ::SetWindowTextW(edit_.GetSafeHwnd(), L"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
    ::SendMessageW(edit_.GetSafeHwnd(), EM_SETSEL, 0, 0);
    ::SendMessageW(edit_.GetSafeHwnd(), EM_SCROLLCARET, 0, 0);
    ::SendMessageW(edit_.GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(100, 100));
    EXPECT_TRUE(parent_.wheels.empty());
    EXPECT_EQ(::SendMessageW(edit_.GetSafeHwnd(), EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "does nothing";
    edit_.forwardWheel = 1;
    ::SendMessageW(edit_.GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(100, 100));
    EXPECT_EQ(parent_.wheels, std::vector<int>{-WHEEL_DELTA});
    EXPECT_EQ(::SendMessageW(edit_.GetSafeHwnd(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    ::SendMessageW(edit_.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    EXPECT_TRUE(parent_.moves.empty());
    edit_.forwardMouseMove = 1;
    ::SendMessageW(edit_.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    ASSERT_EQ(parent_.moves.size(), 1u);
    EXPECT_EQ(parent_.moves[0].x, 25) << "in the parent's client coordinates";
    EXPECT_EQ(parent_.moves[0].y, 36);

    ::SetFocus(parent_.GetSafeHwnd());
    EXPECT_EQ(parent_.focusNotices, 1);
}

// Pixels of the window as drawn: its DC filled white, then only the non-client paint.
TEST_F(EditControlTest, DrawsNoFrameOnlyTheBottomLineWhenAsked) {
    CKVTEdit framed;
    ASSERT_TRUE(framed.Create(WS_BORDER | WS_VISIBLE, 0, RECT{20, 100, 220, 130}, parent_.GetSafeHwnd(), 8));
    HWND w = framed.GetSafeHwnd();
    RECT window{};
    ::GetWindowRect(w, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    const auto paintFrame = [&] {
        const fw::ScopedGetDc dc(w, true);
        const RECT all{0, 0, width, height};
        ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SendMessageW(w, WM_NCPAINT, 1, 0);
    };
    const auto pixel = [&](int x, int y) {
        const fw::ScopedGetDc dc(w, true);
        return ::GetPixel(dc.get(), x, y);
    };
    paintFrame();
    EXPECT_EQ(pixel(0, height / 2), RGB(255, 255, 255)) << "no frame";
    EXPECT_EQ(pixel(width / 2, height - 1), RGB(255, 255, 255));

    framed.bottomLine = 1;
    paintFrame();
    EXPECT_EQ(pixel(width / 2, height - 1), RGB(0, 0, 0)) << "the bottom line";
    EXPECT_EQ(pixel(width / 2, height - 2), RGB(0, 0, 0)) << "4 pixels wide, half of it inside";
    EXPECT_EQ(pixel(0, height / 2), RGB(255, 255, 255)) << "still no frame";
    EXPECT_EQ(pixel(width / 2, 0), RGB(255, 255, 255));
}

// The edited texts reach the kiosk: a hidden holder loads them and its screens show them.
TEST(EditedMessages, AppearOnTheKioskScreensAfterTheNextLoad) {
    TestFolders folders;
    TerminalSettings edited;
    edited.messageIdle = L"ПРИЛОЖИТЕ\r\nПРОПУСК";
    edited.messageResultGood = L"ПРОХОДИТЕ";
    edited.messageResultBad = L"ОБРАТИТЕСЬ К ВРАЧУ";
    ASSERT_TRUE(edited.SaveMessages(folders.data()));

    CSetupDialog holder;
    ASSERT_TRUE(holder.CreateHidden(nullptr));
    const screen::ScreenMessages shown{holder.MessageIdle(), holder.MessageResultGood(), holder.MessageResultBad()};
    const screen::ScreenMessages expected{edited.messageIdle, edited.messageResultGood, edited.messageResultBad};
    const screen::ScreenMessages defaults{TerminalMessageDefault(MessageIdle),
                                          TerminalMessageDefault(MessageResultGood),
                                          TerminalMessageDefault(MessageResultBad)};
    const auto render = [](TerminalState state, const screen::ScreenMessages& messages) {
        EmployeeInfo employee;
        employee.name = L"Петров Пётр";
        screen::ScreenModel model;
        model.state = state;
        model.messages = messages;
        model.employee = &employee;
        Gdiplus::Bitmap picture(960, 540, PixelFormat32bppPARGB);
        screen::ScreenFonts fonts;
        screen::RenderScreenPlain(picture, model, fonts);
        return screen_testing::PixelsOf(picture);
    };
    for (const TerminalState state : {StateIdle, StateResultGood, StateResultDrunk}) {
        EXPECT_EQ(render(state, shown), render(state, expected)) << static_cast<int>(state);
        EXPECT_NE(render(state, shown), render(state, defaults)) << static_cast<int>(state);
    }
}

}  // namespace
