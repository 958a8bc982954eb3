// SPDX-License-Identifier: MIT
// Print Window through the real print dialog onto a printer of a private print server
// (started by the script that runs this test, which then checks the page). Without that
// server the tests are skipped and say so.

#include "tests/windows/shell/window_fixture.h"

#include "res/template_102.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace voltrace {
namespace {

namespace fs = std::filesystem;

// The button that the timer presses in the print dialog once it is open.
int s_answer = IDOK;
bool s_dialogSeen = false;

BOOL CALLBACK AnswerPrintDialog(HWND window, LPARAM)
{
    char className[16] = {};
    ::GetClassNameA(window, className, sizeof(className));
    char title[64] = {};
    ::GetWindowTextA(window, title, sizeof(title));
    if (std::string(className) == "#32770" && std::string(title) == "Print" && ::IsWindowVisible(window)) {
        s_dialogSeen = true;
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(s_answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, s_answer)));
        return FALSE;
    }
    return TRUE;
}

void CALLBACK PressWhenOpen(HWND, UINT, UINT_PTR, DWORD)
{
    ::EnumThreadWindows(::GetCurrentThreadId(), AnswerPrintDialog, 0);
}

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* out = std::getenv("VOLTRACE_PRINT_OUT");
        if (out == nullptr || *out == '\0') {
            GTEST_SKIP() << "no print server: run through print_through_cups.sh";
        }
        m_out = out;
    }

    std::size_t PdfCount() const
    {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(m_out)) {
            count += entry.path().extension() == ".pdf" ? 1 : 0;
        }
        return count;
    }

    // Runs Print Window, with the dialog answered by button answer.
    void PrintWindow(WindowFixture& window, int answer)
    {
        s_answer = answer;
        s_dialogSeen = false;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 200, PressWhenOpen);
        ::SendMessageW(window.m_window, WM_COMMAND, MAKEWPARAM(ID_PRINT_WINDOW, 0), 0);
        ::KillTimer(nullptr, timer);
    }

    bool WaitForPdfCount(std::size_t count, int seconds) const
    {
        for (int i = 0; i < seconds * 10; ++i) {
            if (PdfCount() >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    fs::path m_out;
};

TEST_F(PrintDialogTest, CancelPrintsNothingAndOkPrintsOnePageOnTheChosenPrinter)
{
    WindowFixture window(::PrintDlgA);
    window.Tick();
    window.Pump();
    const std::size_t before = PdfCount();

    PrintWindow(window, IDCANCEL);
    EXPECT_TRUE(s_dialogSeen);
    EXPECT_FALSE(WaitForPdfCount(before + 1, 3));

    PrintWindow(window, IDOK);
    EXPECT_TRUE(s_dialogSeen);
    ASSERT_TRUE(WaitForPdfCount(before + 1, 30)) << "no page from the print server";
    EXPECT_EQ(PdfCount(), before + 1);
    // The record keeps the printer chosen, for the next print of the run; the context
    // it returned has been given up.
    EXPECT_NE(window.m_dialog->m_printDlg.hDevNames, nullptr);
    EXPECT_EQ(window.m_dialog->m_printDlg.hDC, nullptr);
}

}  // namespace
}  // namespace voltrace
