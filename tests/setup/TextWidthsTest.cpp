// Every fixed text of the setup dialog and the messages editor is whole: measured with the
// font the dialog itself uses, at 100 % and at 150 % (the template's font one and a half
// times as large, which is how the dialog manager scales a dialog at 144 dpi).
#include "framework/Handles.h"
#include "setup/SetupResources.h"
#include "tests/support/TestHelpers.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Length in bytes of a sz_Or_Ord field of a dialog template.
size_t FieldBytes(const BYTE* at) {
    const auto* word = reinterpret_cast<const WORD*>(at);
    if (*word == 0x0000) return 2;
    if (*word == 0xFFFF) return 4;
    return (std::wcslen(reinterpret_cast<const wchar_t*>(at)) + 1) * 2;
}

// The template resource with its font's point size multiplied by scale.
std::vector<BYTE> ScaledTemplate(UINT id, int percent) {
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (!found) return {};
    const BYTE* data = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found)));
    std::vector<BYTE> copy(data, data + ::SizeofResource(nullptr, found));
    size_t at = 26;                                                              // DLGTEMPLATEEX up to cy
    for (int field = 0; field < 3; ++field) at += FieldBytes(copy.data() + at);  // menu, class, title
    auto* points = reinterpret_cast<WORD*>(copy.data() + at);
    *points = static_cast<WORD>(*points * percent / 100);
    return copy;
}

struct Cut {
    int id;
    std::wstring text;
    int need;
    int have;
};

// The faces that stand in for "MS Shell Dlg" differ from system to system (Microsoft Sans
// Serif, Tahoma, a free look-alike): every text keeps this much more room than it takes in
// the face measured here.
constexpr int kWiderFontReserve = 10;  // percent

// Room a check box or radio button's own box and its gap take before the text; a push
// button's frame and margins; a group box's caption indent on both sides.
int BoxRoom(int percent) { return (::GetSystemMetrics(SM_CXMENUCHECK) + 4) * percent / 100; }
int ButtonRoom(int percent) { return 8 * percent / 100; }
int GroupRoom(int percent) { return 16 * percent / 100; }

std::vector<Cut> CutTexts(HWND dialog, int percent) {
    std::vector<Cut> cuts;
    const fw::ScopedGetDc dc(dialog, false);
    for (HWND control = ::GetWindow(dialog, GW_CHILD); control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        ::GetClassNameW(control, name, 32);
        wchar_t text[256] = {};
        const int length = ::GetWindowTextW(control, text, 256);
        if (length == 0) continue;
        const LONG style = ::GetWindowLongW(control, GWL_STYLE);
        const fw::ScopedSelect font(dc.get(), reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        RECT extent{};
        ::DrawTextW(dc.get(), text, length, &extent, DT_CALCRECT | DT_SINGLELINE);
        RECT client{};
        ::GetClientRect(control, &client);
        int room = 0;
        const std::wstring kind = name;
        if (kind == L"Button") {
            const LONG type = style & BS_TYPEMASK;
            if (type == BS_GROUPBOX) room = GroupRoom(percent);
            else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) room = ButtonRoom(percent);
            else room = BoxRoom(percent);
            if (style & BS_MULTILINE) continue;  // wraps within its height
        } else if (kind != L"Static") {
            continue;
        }
        const int need = extent.right * (100 + kWiderFontReserve) / 100 + room;
        if (need > client.right) cuts.push_back({::GetDlgCtrlID(control), text, need, client.right});
    }
    return cuts;
}

// A group box's caption is drawn from its top edge down: the frame of a box above it ends at
// least two pixels short of it.
std::vector<std::pair<RECT, RECT>> TouchingGroups(HWND dialog) {
    std::vector<RECT> groups;
    for (HWND control = ::GetWindow(dialog, GW_CHILD); control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        ::GetClassNameW(control, name, 32);
        const LONG style = ::GetWindowLongW(control, GWL_STYLE);
        if (std::wstring(name) != L"Button" || (style & BS_TYPEMASK) != BS_GROUPBOX) continue;
        RECT rect{};
        ::GetWindowRect(control, &rect);
        groups.push_back(rect);
    }
    std::vector<std::pair<RECT, RECT>> touching;
    for (const RECT& above : groups) {
        for (const RECT& below : groups) {
            const bool sideBySide = above.right <= below.left || below.right <= above.left;
            if (&above == &below || sideBySide || above.top >= below.top) continue;
            if (above.bottom > below.top - 2) touching.emplace_back(above, below);
        }
    }
    return touching;
}

class TextWidths : public ::testing::TestWithParam<int> {};

TEST_P(TextWidths, EveryTextOfTheSetupDialogsIsWhole) {
    const int percent = GetParam();
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&classes);
    for (const UINT id : {IDD_SETUP_DIALOG, IDD_SET_MESSAGES}) {
        std::vector<BYTE> scaled = ScaledTemplate(id, percent);
        ASSERT_FALSE(scaled.empty()) << id;
        fw::UniqueWindow dialog(::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                                             reinterpret_cast<LPCDLGTEMPLATEW>(scaled.data()), nullptr,
                                                             &PlainDialogProc, 0));
        ASSERT_TRUE(dialog) << id;
        for (const auto& [above, below] : TouchingGroups(dialog.get())) {
            ADD_FAILURE() << "template " << id << " at " << percent << " %: the group box ending at " << above.bottom
                          << " touches the caption of the one at " << below.top;
        }
        for (const Cut& cut : CutTexts(dialog.get(), percent)) {
            ADD_FAILURE() << "template " << id << " at " << percent << " %: control " << cut.id << " \""
                          << WideToUtf8(cut.text) << "\" needs " << cut.need << " pixels, has " << cut.have;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scaling, TextWidths, ::testing::Values(100, 150));

}  // namespace
