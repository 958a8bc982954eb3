// SPDX-License-Identifier: MIT
// How dialogs built from templates lay out their static texts in the font they get: small
// dialogs under Wine's Tahoma, each showing one way a label that is too narrow makes room.

#include "res/resources.h"
#include "res/template_102.h"
#include "tests/windows/shell/window_fixture.h"
#include "windows/shell/dialog_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace voltrace {
namespace {

INT_PTR CALLBACK IdleDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A dialog built from a template, not shown, destroyed with the object.
class CBuiltDialog {
public:
    explicit CBuiltDialog(const DialogTemplate& dialog)
        : m_buffer(dialog, InfoDialogStyle()),
          m_hwnd(::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), m_buffer.Get(), nullptr,
                                              IdleDialogProc, 0))
    {
    }
    ~CBuiltDialog() { ::DestroyWindow(m_hwnd); }
    CBuiltDialog(const CBuiltDialog&) = delete;
    CBuiltDialog& operator=(const CBuiltDialog&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    HWND Item(int id) const { return ::GetDlgItem(m_hwnd, id); }
    RECT Place(int id) const
    {
        RECT rect{};
        ::GetWindowRect(Item(id), &rect);
        ::MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // Every child's place, in the order of the template.
    std::vector<RECT> Places() const
    {
        std::vector<RECT> places;
        for (HWND child = ::GetWindow(m_hwnd, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT rect{};
            ::GetWindowRect(child, &rect);
            ::MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&rect), 2);
            places.push_back(rect);
        }
        return places;
    }
    LONG ClientRight() const
    {
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        return client.right;
    }

private:
    CDialogTemplateBuffer m_buffer;
    HWND m_hwnd;
};

LONG TextWidth(HWND control, const std::string& text)
{
    return MeasureInFontOf(control, text).width;
}

bool Overlap(const RECT& a, const RECT& b)
{
    RECT common{};
    return ::IntersectRect(&common, &a, &b) != FALSE;
}

DWORD StaticType(HWND control)
{
    return static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE)) & SS_TYPEMASK;
}

constexpr int LABEL = 10;
constexpr int NEIGHBOUR = 11;
constexpr int BEYOND = 12;
constexpr const char* LABEL_TEXT = "Battery Life Remaining:";

// A label too narrow for its text, at 4 units: under Tahoma it needs a few pixels more than
// the free space up to a neighbour at 84 units.
constexpr ControlTemplate NARROW_LABEL{
    LABEL, ControlKind::StaticText, LABEL_TEXT, TextAlign::Left, false, false, 4, 10, 54, 8, 0};

// One row: the label, its neighbour and a control further right.
struct RowCase {
    const char* name;
    ControlTemplate neighbour;
    int beyondX;  // where the control beyond the neighbour starts, in dialog units
    bool labelWhole;
};

void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << c.name;
}

class LabelRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(LabelRowTest, LabelTakesOnlyWhatItLacksAndNoControlCoversAnother)
{
    const RowCase& c = GetParam();
    const std::array<ControlTemplate, 3> controls{{
        NARROW_LABEL,
        c.neighbour,
        {BEYOND, ControlKind::StaticText, "x", TextAlign::Left, false, false, c.beyondX, 8, 10, 12, 0},
    }};
    const DialogTemplate dialog{1, 0, 0, 200, 30, "row", 8, "Tahoma", 0, controls};
    CBuiltDialog built(dialog);
    ASSERT_NE(built.Hwnd(), nullptr);
    const RECT label = built.Place(LABEL);
    const RECT neighbour = built.Place(NEIGHBOUR);
    const RECT beyond = built.Place(BEYOND);
    const LONG wanted = label.left + TextWidth(built.Item(LABEL), LABEL_TEXT);
    const LONG lacking = wanted - neighbour.left;
    ASSERT_GT(lacking, 0) << "the free space alone would be enough";

    // The neighbour's own text, drawn at its right edge when it is right-aligned, keeps its
    // pixels: only the part left of it is given; what is still lacking comes from moving a
    // static right, as far as the control beyond it allows.
    const LONG width = neighbour.right - neighbour.left;
    const bool rightAligned =
        c.neighbour.kind == ControlKind::StaticText && c.neighbour.align == TextAlign::Right;
    const LONG unused = rightAligned ? width - TextWidth(built.Item(NEIGHBOUR), c.neighbour.text) : 0;
    const LONG given = std::clamp<LONG>(unused, 0, lacking);
    const bool isStatic =
        c.neighbour.kind == ControlKind::StaticText || c.neighbour.kind == ControlKind::StaticBitmap;
    const LONG shift = isStatic ? std::clamp<LONG>(lacking - given, 0, beyond.left - neighbour.right) : 0;
    RECT expected = neighbour;
    expected.left += given + shift;
    expected.right += shift;

    WidenStaticsToFitText(built.Hwnd());

    const RECT labelAfter = built.Place(LABEL);
    const RECT neighbourAfter = built.Place(NEIGHBOUR);
    EXPECT_EQ(labelAfter.left, label.left);
    EXPECT_EQ(labelAfter.right, std::min(wanted, expected.left));
    EXPECT_EQ(labelAfter.right == wanted, c.labelWhole) << labelAfter.right << " of " << wanted;
    EXPECT_EQ(neighbourAfter.left, expected.left);
    EXPECT_EQ(neighbourAfter.right, expected.right);
    EXPECT_EQ(neighbourAfter.top, neighbour.top);
    EXPECT_EQ(neighbourAfter.bottom, neighbour.bottom);
    const RECT beyondAfter = built.Place(BEYOND);
    EXPECT_TRUE(::EqualRect(&beyond, &beyondAfter) != FALSE);
    EXPECT_FALSE(Overlap(labelAfter, neighbourAfter));
    EXPECT_FALSE(Overlap(neighbourAfter, beyond));
    // A label still cut stays on one line instead of wrapping after a word.
    EXPECT_EQ(StaticType(built.Item(LABEL)),
              c.labelWhole ? static_cast<DWORD>(SS_LEFT) : static_cast<DWORD>(SS_LEFTNOWORDWRAP));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelRowTest,
    ::testing::Values(
        // Right-aligned, with room to spare on its left: it gives up that part in place.
        RowCase{
            "RightAlignedGivesItsUnusedPart",
            {NEIGHBOUR, ControlKind::StaticText, "1:23", TextAlign::Right, false, false, 84, 10, 60, 8, 0},
            150,
            true},
        // Right-aligned and nearly full: what its text leaves, then it moves right.
        RowCase{"RightAlignedGivesAndMoves",
                {NEIGHBOUR, ControlKind::StaticText, "Unavailable", TextAlign::Right, false, false, 84, 10,
                 42, 8, 0},
                150,
                true},
        // An image beside the label moves right into the free space beyond it; hidden
        // or not, as the window may draw on its place.
        RowCase{"ImageMovesRight",
                {NEIGHBOUR, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 84, 11, 7, 6,
                 IDB_LED_ANCHOR},
                100,
                true},
        RowCase{"HiddenImageMovesRight",
                {NEIGHBOUR, ControlKind::StaticBitmap, "", TextAlign::Left, true, false, 84, 11, 7, 6,
                 IDB_LED_ANCHOR},
                100,
                true},
        // Too little space beyond the image: it goes as far as it can and the label is cut.
        RowCase{"ImageWithTooLittleSpaceBeyond",
                {NEIGHBOUR, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 84, 11, 7, 6,
                 IDB_LED_ANCHOR},
                92,
                false},
        // A left-aligned text draws from its left edge: it moves as a whole.
        RowCase{"LeftAlignedTextMovesRight",
                {NEIGHBOUR, ControlKind::StaticText, "...", TextAlign::Left, false, false, 84, 10, 20, 8, 0},
                150,
                true},
        // Not a static: a check box keeps its place and the label is cut.
        RowCase{"CheckBoxStays",
                {NEIGHBOUR, ControlKind::CheckBox, "", TextAlign::Left, false, true, 84, 10, 16, 8, 0},
                150,
                false}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// A right-aligned neighbour showing "..." now and a wider text later.
struct LaterTextCase {
    const char* name;
    int neighbourX, neighbourWidth, dialogWidth;  // dialog units
    const char* later;
};

void PrintTo(const LaterTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class LaterTextTest : public ::testing::TestWithParam<LaterTextCase> {};

TEST_P(LaterTextTest, RightAlignedNeighbourKeepsRoomForItsLaterTexts)
{
    const LaterTextCase& c = GetParam();
    const std::array<ControlTemplate, 2> controls{{
        NARROW_LABEL,
        {NEIGHBOUR, ControlKind::StaticText, "...", TextAlign::Right, false, false, c.neighbourX, 10,
         c.neighbourWidth, 8, 0},
    }};
    const DialogTemplate dialog{1, 0, 0, c.dialogWidth, 30, "row", 8, "Tahoma", 0, controls};
    CBuiltDialog built(dialog);
    const RECT before = built.Place(NEIGHBOUR);
    const LONG wanted = built.Place(LABEL).left + TextWidth(built.Item(LABEL), LABEL_TEXT);
    const LONG lacking = wanted - before.left;
    const LONG width = before.right - before.left;
    const LONG unusedNow = width - TextWidth(built.Item(NEIGHBOUR), "...");
    const LONG unused = std::max<LONG>(0, width - TextWidth(built.Item(NEIGHBOUR), c.later));
    ASSERT_GE(unusedNow, lacking) << "the text it has now would give all that the label lacks";
    ASSERT_LT(unused, lacking);
    const LONG shift = std::clamp<LONG>(lacking - unused, 0, built.ClientRight() - before.right);
    const std::string later[] = {c.later, "0:00"};
    const StaticTexts texts[] = {{NEIGHBOUR, later}};

    WidenStaticsToFitText(built.Hwnd(), texts);

    const RECT after = built.Place(NEIGHBOUR);
    EXPECT_EQ(after.left, before.left + unused + shift);
    EXPECT_EQ(after.right, before.right + shift);
    EXPECT_GE(after.right - after.left, std::min(width, TextWidth(built.Item(NEIGHBOUR), c.later)));
    EXPECT_EQ(built.Place(LABEL).right, std::min(wanted, after.left));
}

INSTANTIATE_TEST_SUITE_P(Cases, LaterTextTest,
                         ::testing::Values(
                             // It gives what the later text leaves, then moves right.
                             LaterTextCase{"GivesWhatItLeavesAndMoves", 66, 60, 200, "Unavailable"},
                             // Its later text is wider than it is and it stands at the dialog's
                             // edge: it gives nothing, and the label stays cut.
                             LaterTextCase{"AtTheEdgeGivesNothing", 60, 40, 100, "Not Available Now"}),
                         [](const ::testing::TestParamInfo<LaterTextCase>& info) {
                             return std::string(info.param.name);
                         });

// The main window laid out in the template's font, its texts drawn in a narrower one in
// which they all fit, as in the fonts the template was made for: nothing moves.
TEST(WidenStaticsToFitText, NothingMovesWhereTheTextsFit)
{
    CBuiltDialog built(TEMPLATE_102);
    ASSERT_NE(built.Hwnd(), nullptr);
    LOGFONTW face{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(built.Hwnd(), WM_GETFONT, 0, 0)), sizeof(face),
                 &face);
    face.lfHeight = face.lfHeight * 7 / 8;
    HFONT narrower = ::CreateFontIndirectW(&face);
    int labels = 0;
    for (HWND child = ::GetWindow(built.Hwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(narrower), FALSE);
        char text[64] = {};
        ::GetWindowTextA(child, text, sizeof(text));
        RECT place{};
        ::GetClientRect(child, &place);
        if (StaticType(child) == SS_LEFT) {
            ASSERT_LE(TextWidth(child, text), place.right) << text;
            ++labels;
        }
    }
    ASSERT_GE(labels, 5);
    const std::vector<RECT> before = built.Places();

    WidenStaticsToFitText(built.Hwnd());

    const std::vector<RECT> after = built.Places();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(::EqualRect(&after[i], &before[i]) != FALSE) << "control " << i;
    }
    for (HWND child = ::GetWindow(built.Hwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        EXPECT_NE(StaticType(child), static_cast<DWORD>(SS_LEFTNOWORDWRAP));
    }
    ::DeleteObject(narrower);
}

}  // namespace
}  // namespace voltrace
