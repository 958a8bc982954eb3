// SPDX-License-Identifier: MIT
// The About and Notes dialogs from templates 100 and 140, and one instance per data file.

#include "tests/windows/shell/window_fixture.h"

#include "res/template_100.h"
#include "res/template_140.h"
#include "windows/shell/info_dialogs.h"
#include "windows/shell/single_instance.h"

#include <gtest/gtest.h>

#include <vector>

namespace voltrace {
namespace {

// The walk starts at the first child and follows the siblings, so the result is in sibling order.
// The tests below match entry i with controls[i] of the template, and reordering here would break
// that pairing.
std::vector<HWND> Children(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

std::string WindowTextOf(HWND window)
{
    // Holds 255 characters and the terminator; a longer text would come back cut.
    char text[256] = {};
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

TEST(InfoDialogTest, NotesShowsTheLegendBitmapsAtTheirOwnSizeAndTheTextsExactly)
{
    HWND notes = CreateNotesDialog(::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(WindowTextOf(notes), "Notes");
    const std::vector<HWND> children = Children(notes);
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(children.size(), TEMPLATE_140.controls.size());
    int bitmaps = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ControlTemplate& control = TEMPLATE_140.controls[i];
        if (control.kind == ControlKind::StaticBitmap) {
            ++bitmaps;
            RECT rect{};
            ::GetClientRect(children[i], &rect);
            // A client rectangle starts at 0,0, so right and bottom are the width and the height.
            EXPECT_EQ(rect.right, 24) << control.imageId;
            EXPECT_EQ(rect.bottom, 2) << control.imageId;
            EXPECT_NE(::SendMessageW(children[i], STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << control.imageId;
        } else if (control.kind != ControlKind::EtchedVerticalLine) {
            EXPECT_EQ(WindowTextOf(children[i]), control.text);
        }
    }
    EXPECT_EQ(bitmaps, 3);
    // Dismiss closes it.
    ::SendMessageW(notes, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(children[2]));
    // SendMessage returns after the command has been handled, so the window must be gone without
    // pumping messages.
    EXPECT_FALSE(::IsWindow(notes));
}

TEST(InfoDialogTest, AboutShowsTheIconAndOpensCentredOverItsOwner)
{
    WindowFixture window;
    HWND about = CreateAboutDialog(::GetModuleHandleW(nullptr), window.m_window);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(WindowTextOf(about), TEMPLATE_100.caption);
    const std::vector<HWND> children = Children(about);
    ASSERT_EQ(children.size(), TEMPLATE_100.controls.size());
    // Child 0 is the icon and child 1 the version line, by their place in the template.
    EXPECT_NE(::SendMessageW(children[0], STM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_EQ(WindowTextOf(children[1]), "Voltrace Version 1.14");
    RECT owner{};
    RECT own{};
    ::GetWindowRect(window.m_window, &owner);
    ::GetWindowRect(about, &own);
    // Halving whole pixels can lose one: an owner from 0 to 101 has its centre at 50, not 50.5.
    // Hence the tolerance of 1.
    EXPECT_LE(std::abs((owner.left + owner.right) / 2 - (own.left + own.right) / 2), 1);
    EXPECT_LE(std::abs((owner.top + owner.bottom) / 2 - (own.top + own.bottom) / 2), 1);
    // While it is open the main window goes on ticking.
    window.Tick();
    // The dialog's creation returned while it was still open, so this thread is free to run the
    // tick and the text is updated behind it.
    EXPECT_EQ(window.Text(1004), "60%");
    ::SendMessageW(about, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_FALSE(::IsWindow(about));
}

TEST(SingleInstanceTest, OneProgramPerDataFileWhateverTheSpelling)
{
    TempDir folder;
    const std::string path = folder.File("Voltrace.dat");
    // Lives to the end of the test, so each later instance on this path meets one that is already
    // held.
    CSingleInstance first(path);
    EXPECT_TRUE(first.IsFirst());
    EXPECT_TRUE(first.HoldsMutex()) << "only the first may tidy the data file's folder";
    {
        // The inner block ends both later claims while the first still stands.
        CSingleInstance again(path);
        EXPECT_FALSE(again.IsFirst());
        EXPECT_FALSE(again.HoldsMutex());
        std::string upper = path;
        for (char& c : upper) {
            // toupper is undefined for negative values, which a plain char above 127 may have; the
            // inner cast prevents that.
            c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
        }
        CSingleInstance shouted(upper);
        EXPECT_FALSE(shouted.IsFirst());
    }
    // Same folder, other file name: the claim goes by the file, not by the folder.
    CSingleInstance other(folder.File("Other.dat"));
    EXPECT_TRUE(other.IsFirst());
}

TEST(SingleInstanceTest, ASecondStartRestoresTheRunningWindow)
{
    WindowFixture window;
    CSingleInstance first(window.m_store->m_dataPath);
    ASSERT_TRUE(first.IsFirst());
    CSingleInstance second(window.m_store->m_dataPath);
    EXPECT_FALSE(second.BringRunningToFront(g_trayMessage));  // nothing published yet
    first.PublishWindow(window.m_window);
    ::SendMessageW(window.m_window, WM_COMMAND, MAKEWPARAM(32777, 0), 0);  // Hide
    // Without this stop, a window that never hid would let the last check pass for nothing.
    ASSERT_FALSE(::IsWindowVisible(window.m_window));
    EXPECT_TRUE(second.BringRunningToFront(g_trayMessage));
    // Handles whatever is still queued for the window before its visibility is read.
    window.Pump();
    EXPECT_TRUE(::IsWindowVisible(window.m_window));
}

}  // namespace
}  // namespace voltrace
