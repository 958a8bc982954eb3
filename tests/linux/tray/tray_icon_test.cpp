// SPDX-License-Identifier: MIT
#include "linux/shell/tray_icon.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace voltrace {

namespace {

// Records every request with a copy of the record it carried, and answers as told.
class RecordingShell : public ITrayShell {
public:
    // Holds the record by value, so later changes to the tray icon's own record do not alter what
    // was captured.
    struct Call {
        TrayRequest request;
        NotifyIconData data;
    };

    bool NotifyIcon(TrayRequest request, const NotifyIconData& data) override
    {
        // The call is recorded before the answer is given, so refused requests count in
        // calls.size() as well.
        calls.push_back({request, data});
        return accept;
    }

    std::vector<Call> calls;
    // The answer to every request until a test changes it; switching it midway simulates a shell
    // that starts or stops refusing.
    bool accept = true;
};

TEST(TrayIcon, StartsWithTheDefaultRecord)
{
    RecordingShell shell;
    CTrayIcon tray(shell);
    EXPECT_EQ(tray.m_iconId, 2u);
    EXPECT_FALSE(tray.m_added);
    EXPECT_EQ(tray.m_ownerWnd, nullptr);
    EXPECT_EQ(tray.m_data.cbSize, 88u);
    EXPECT_EQ(tray.m_data.hWnd, nullptr);
    EXPECT_EQ(tray.m_data.uID, 2u);
    EXPECT_EQ(tray.m_data.uFlags, 7u);
    EXPECT_EQ(tray.m_data.uCallbackMessage, 42060u);
    EXPECT_FALSE(tray.m_data.hIcon.isNull()) << "the standard application icon";
    EXPECT_STREQ(tray.m_data.szTip, "");
    // Constructing the object must not contact the shell; only an explicit AddIcon does.
    EXPECT_TRUE(shell.calls.empty());
}

TEST(TrayIcon, SettersBeforeAddOnlyFillTheRecordThatAddCarries)
{
    RecordingShell shell;
    shell.accept = false;  // even a shell that refuses everything is not asked
    CTrayIcon tray(shell);
    QWidget owner;
    const QIcon icon(QPixmap(16, 16));

    // The setters return true although the shell would refuse, because before the add there is
    // nothing to send and storing the value is all they do.
    EXPECT_TRUE(tray.SetCallbackMessage(50000));
    EXPECT_TRUE(tray.SetIcon(icon));
    EXPECT_TRUE(tray.SetTip("Tavvy"));
    EXPECT_TRUE(shell.calls.empty());

    shell.accept = true;
    // The owner and the id are plain members, set after the setters have run; AddIcon must copy
    // them into the record, as the checks on hWnd and uID show.
    tray.m_ownerWnd = &owner;
    tray.m_iconId = 9;
    EXPECT_TRUE(tray.AddIcon());
    EXPECT_TRUE(tray.m_added);
    ASSERT_EQ(shell.calls.size(), 1u);
    const NotifyIconData& sent = shell.calls[0].data;
    EXPECT_EQ(shell.calls[0].request, TrayRequest::Add);
    EXPECT_EQ(sent.hWnd, &owner);
    EXPECT_EQ(sent.uID, 9u);
    EXPECT_EQ(sent.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(sent.uCallbackMessage, 50000u);
    // Equal cache keys mean that the record carries a copy of this very icon and not one that
    // merely looks the same.
    EXPECT_EQ(sent.hIcon.cacheKey(), icon.cacheKey());
    EXPECT_STREQ(sent.szTip, "Tavvy");
}

TEST(TrayIcon, EverySetterAfterAddSendsExactlyOneModifyWithTheWholeRecord)
{
    RecordingShell shell;
    CTrayIcon tray(shell);
    ASSERT_TRUE(tray.AddIcon());
    // Drops the Add so that the indexes below count modifies only: 0 and 1 are the tips, 2 the
    // icon, 3 the callback message.
    shell.calls.clear();

    // The same value twice still sends twice: setters never compare.
    tray.SetTip("87%");
    tray.SetTip("87%");
    tray.SetIcon(QIcon());
    tray.SetCallbackMessage(777);
    ASSERT_EQ(shell.calls.size(), 4u);
    for (const RecordingShell::Call& call : shell.calls) {
        EXPECT_EQ(call.request, TrayRequest::Modify);
    }
    EXPECT_STREQ(shell.calls[1].data.szTip, "87%");
    // A null icon is passed on as it is; the setter does not fall back to the default icon.
    EXPECT_TRUE(shell.calls[2].data.hIcon.isNull());
    EXPECT_EQ(shell.calls[3].data.uCallbackMessage, 777u);
    EXPECT_STREQ(shell.calls[3].data.szTip, "87%") << "the whole record goes with each modify";
}

TEST(TrayIcon, RefusedModifyIsReportedAndKeepsTheIconAdded)
{
    RecordingShell shell;
    CTrayIcon tray(shell);
    ASSERT_TRUE(tray.AddIcon());
    shell.accept = false;
    EXPECT_FALSE(tray.SetTip("50%"));
    // A refusal leaves m_added set; clearing it would make the next SetTip a silent store instead
    // of a new modify.
    EXPECT_TRUE(tray.m_added);
    shell.accept = true;
    EXPECT_TRUE(tray.SetTip("50%"));  // the next tick sends the text again
    // The add, the refused modify and the accepted modify.
    EXPECT_EQ(shell.calls.size(), 3u);
}

TEST(TrayIcon, TipKeepsAtMostSixtyThreeCharacters)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // The lengths surround the limit: 62 and 63 are kept whole, 64 loses its last character, and
    // 200 shows that a much longer text is cut at the same place. The empty tip is the lower edge.
    for (const Case c : {Case{0, 0}, Case{62, 62}, Case{63, 63}, Case{64, 63}, Case{200, 63}}) {
        RecordingShell shell;
        CTrayIcon tray(shell);
        std::string tip;
        for (std::size_t i = 0; i < c.length; ++i) {
            // Cycling through the alphabet makes neighbouring characters differ, so the comparison
            // with the prefix would notice a shifted copy as well as a wrong length.
            tip += static_cast<char>('a' + i % 26);
        }
        tray.SetTip(tip.c_str());
        EXPECT_EQ(std::strlen(tray.m_data.szTip), c.kept) << "length " << c.length;
        EXPECT_EQ(std::string(tray.m_data.szTip), tip.substr(0, c.kept));
    }
}

TEST(TrayIcon, ShorterTipLeavesNothingOfTheLongerOne)
{
    RecordingShell shell;
    CTrayIcon tray(shell);
    tray.SetTip("100%");
    tray.SetTip("**");
    EXPECT_STREQ(tray.m_data.szTip, "**");
    // \"100%\" had its '%' at index 3, while \"**\" ends with the terminator at index 2. The
    // string comparison stops there, so this looks behind it for a remnant of the old text.
    EXPECT_EQ(tray.m_data.szTip[3], '\0');
}

TEST(TrayIcon, CallbackMessageZeroClearsTheMessageFlagAndOtherNumbersSetIt)
{
    RecordingShell shell;
    CTrayIcon tray(shell);
    tray.SetCallbackMessage(0);
    // Zero is stored as the number and also removes NIF_MESSAGE, leaving the icon and tip flags
    // untouched.
    EXPECT_EQ(tray.m_data.uFlags, NIF_ICON | NIF_TIP);
    EXPECT_EQ(tray.m_data.uCallbackMessage, 0u);
    ASSERT_TRUE(tray.AddIcon());
    EXPECT_EQ(shell.calls.back().data.uFlags & NIF_MESSAGE, 0u);
    tray.SetCallbackMessage(1234);
    // A nonzero number puts the flag back, and because the icon is added by now, the change shows
    // in the modify just sent.
    EXPECT_EQ(shell.calls.back().data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
}

TEST(TrayIcon, FailedAddLeavesTheIconOutAndLaterSettersUnsent)
{
    RecordingShell shell;
    shell.accept = false;
    CTrayIcon tray(shell);
    EXPECT_FALSE(tray.AddIcon());
    EXPECT_FALSE(tray.m_added);
    shell.accept = true;
    EXPECT_TRUE(tray.SetTip("40%"));
    // SetTip returned true without a request, since the failed add left m_added false, even though
    // the shell would now accept.
    EXPECT_EQ(shell.calls.size(), 1u) << "only the refused add";
}

TEST(TrayIcon, DeleteIsSentWhateverAddedSays)
{
    RecordingShell shell;
    shell.accept = false;  // an icon never added: the shell refuses to delete it
    CTrayIcon tray(shell);
    // DeleteIcon does not consult m_added, unlike the setters: the request goes out for an icon
    // that was never added, and the shell's refusal is returned.
    EXPECT_FALSE(tray.DeleteIcon());
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].request, TrayRequest::Delete);
    EXPECT_FALSE(tray.m_added);

    shell.accept = true;
    ASSERT_TRUE(tray.AddIcon());
    EXPECT_TRUE(tray.DeleteIcon());
    EXPECT_FALSE(tray.m_added);

    ASSERT_TRUE(tray.AddIcon());
    shell.accept = false;
    EXPECT_FALSE(tray.DeleteIcon());
    // m_added follows the shell's answer: an accepted delete clears it, while a refused one leaves
    // the icon counted as present, so setters keep sending modifies.
    EXPECT_TRUE(tray.m_added) << "a refused delete changes nothing";
}

TEST(TrayIcon, DestroyingTheObjectSendsNothing)
{
    RecordingShell shell;
    {
        // The inner scope ends the tray icon's life while the shell is still there to record a
        // request. The single call is the add, so removing the icon takes an explicit DeleteIcon.
        CTrayIcon tray(shell);
        tray.AddIcon();
    }
    EXPECT_EQ(shell.calls.size(), 1u);
}

TEST(TrayMessage, RegisteredOnceAsAnEventTypeForTheProcess)
{
    const unsigned first = RegisterTrayMessage();
    // Qt reserves the range from User to MaxUser for application event types, so a number within
    // it cannot clash with Qt's built-in events.
    EXPECT_GE(first, static_cast<unsigned>(QEvent::User));
    EXPECT_LE(first, static_cast<unsigned>(QEvent::MaxUser));
    EXPECT_EQ(g_trayMessage, first);
    // Repeating the registration is harmless: it returns the number already stored in
    // g_trayMessage rather than taking a new one.
    EXPECT_EQ(RegisterTrayMessage(), first) << "the same name keeps its number";
}

}  // namespace

}  // namespace voltrace
