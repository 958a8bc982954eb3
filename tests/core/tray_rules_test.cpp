// SPDX-License-Identifier: MIT
#include "core/tray_rules.h"
#include "tests/support/recording_tray_shell.h"

#include <gtest/gtest.h>

#include <string>

namespace voltrace {

namespace {

// Exercises the tray icon rules against a recording shell, which notes each request and accepts or
// refuses it as the test's accept flag says. Before the icon is added, setters just keep their
// value; the add carries that value, and from then on each setter sends one modify with the
// current tip. The result of an add or delete decides whether the icon counts as added, while a
// start-up add that was refused is remembered and made good when a tray host appears. The last two
// tests check free functions that choose how a window is restored or hidden, with no shell
// involved.
TEST(TrayRules, StartsEmptyAndAsksNothing)
{
    RecordingTrayShell shell;
    {
        // The inner block ends the object while the shell still exists, so a request sent from the
        // destructor would be seen below.
        CTrayRules tray(shell);
        EXPECT_FALSE(tray.Added());
        EXPECT_EQ(tray.Tip(), "");
    }
    EXPECT_TRUE(shell.requests.empty()) << "neither making nor destroying the object sends anything";
}

TEST(TrayRules, TheAddAtStartCarriesTheFirstTipInOneRequest)
{
    RecordingTrayShell shell;
    CTrayRules tray(shell);
    EXPECT_TRUE(tray.AddAtStart());
    EXPECT_TRUE(tray.Added());
    // A single request: the tip travels inside the add, with no modify following it.
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].request, TrayRequest::Add);
    EXPECT_EQ(shell.requests[0].tip, "Tavvy");
    EXPECT_EQ(tray.Tip(), TRAY_FIRST_TIP);
}

TEST(TrayRules, SettersBeforeAddOnlyKeepTheValueThatAddCarries)
{
    RecordingTrayShell shell;
    shell.accept = false;  // even a shell that refuses everything is not asked
    CTrayRules tray(shell);
    // True although nothing was sent: a value kept for later counts as success, and false is left
    // for a request the shell refused.
    EXPECT_TRUE(tray.SetTip("Tavvy"));
    EXPECT_TRUE(tray.RecordChanged());
    EXPECT_TRUE(tray.SetTip("51%"));
    EXPECT_TRUE(shell.requests.empty());

    shell.accept = true;
    EXPECT_TRUE(tray.AddIcon());
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].request, TrayRequest::Add);
    // The last value set before the add wins, so "51%" has replaced "Tavvy".
    EXPECT_EQ(shell.requests[0].tip, "51%");
}

TEST(TrayRules, EverySetterAfterAddSendsExactlyOneModifyWithTheWholeState)
{
    RecordingTrayShell shell;
    CTrayRules tray(shell);
    ASSERT_TRUE(tray.AddAtStart());
    // Drops the add, leaving just the modifies to count.
    shell.requests.clear();

    // The same value twice still sends twice: setters never compare.
    tray.SetTip("87%");
    tray.SetTip("87%");
    tray.RecordChanged();  // the front-end's own part (its icon) changed
    ASSERT_EQ(shell.requests.size(), 3u);
    for (const RecordingTrayShell::Request& request : shell.requests) {
        EXPECT_EQ(request.request, TrayRequest::Modify);
        EXPECT_EQ(request.tip, "87%") << "the tip goes with each modify";
    }
}

TEST(TrayRules, RefusedModifyIsReportedAndKeepsTheIconAdded)
{
    RecordingTrayShell shell;
    CTrayRules tray(shell);
    ASSERT_TRUE(tray.AddIcon());
    shell.accept = false;
    EXPECT_FALSE(tray.SetTip("50%"));
    // Had the refusal cleared Added, the next SetTip would merely keep its value and send nothing.
    EXPECT_TRUE(tray.Added());
    shell.accept = true;
    EXPECT_TRUE(tray.SetTip("50%"));  // the next tick sends the text again
    // The add, the refused modify and the accepted one. The refused one is not repeated by itself;
    // it takes another setter call.
    EXPECT_EQ(shell.requests.size(), 3u);
}

TEST(TrayRules, TipKeepsAtMostSixtyThreeCharacters)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // The limit is tried from both sides: 63 characters stay whole and 64 lose one. Zero makes
    // sure an empty tip passes through.
    for (const Case c : {Case{0, 0}, Case{62, 62}, Case{63, 63}, Case{64, 63}, Case{200, 63}}) {
        RecordingTrayShell shell;
        CTrayRules tray(shell);
        ASSERT_TRUE(tray.AddIcon());
        std::string tip;
        for (std::size_t i = 0; i < c.length; ++i) {
            // Running letters show which part was kept. Of 200 characters, the last 63 would begin
            // with 'h' (137 % 26 = 7), while the first 63 begin with 'a'.
            tip += static_cast<char>('a' + i % 26);
        }
        tray.SetTip(tip);
        EXPECT_EQ(tray.Tip(), tip.substr(0, c.kept)) << "length " << c.length;
        EXPECT_EQ(shell.requests.back().tip, tip.substr(0, c.kept)) << "sent as kept";
        EXPECT_EQ(CutTrayTip(tip), tip.substr(0, c.kept));
    }
}

TEST(TrayRules, ShorterTipLeavesNothingOfTheLongerOne)
{
    RecordingTrayShell shell;
    CTrayRules tray(shell);
    tray.SetTip("100%");
    // Overwriting the old text in place would leave "**0%".
    tray.SetTip("**");
    EXPECT_EQ(tray.Tip(), "**");
}

TEST(TrayRules, FailedAddLeavesTheIconOutAndLaterSettersUnsent)
{
    RecordingTrayShell shell;
    shell.accept = false;
    CTrayRules tray(shell);
    // A refused add leaves Added false, so the SetTip below takes the path of a tray without an
    // icon: it keeps the value, returns true and does not retry the add, even though the shell
    // would accept by then.
    EXPECT_FALSE(tray.AddAtStart());
    EXPECT_FALSE(tray.Added());
    shell.accept = true;
    EXPECT_TRUE(tray.SetTip("40%"));
    EXPECT_EQ(shell.requests.size(), 1u) << "only the refused add";
}

TEST(TrayRules, DeleteIsSentWhateverAddedSays)
{
    RecordingTrayShell shell;
    shell.accept = false;  // an icon never added: the shell refuses to delete it
    CTrayRules tray(shell);
    // The request goes out without a look at Added, and the result is the shell's own answer.
    EXPECT_FALSE(tray.DeleteIcon());
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].request, TrayRequest::Delete);
    EXPECT_FALSE(tray.Added());

    shell.accept = true;
    ASSERT_TRUE(tray.AddIcon());
    EXPECT_TRUE(tray.DeleteIcon());
    EXPECT_FALSE(tray.Added());

    ASSERT_TRUE(tray.AddIcon());
    shell.accept = false;
    // Added follows what the shell confirmed and not what was asked: the accepted delete above
    // cleared it, this refused one leaves it set.
    EXPECT_FALSE(tray.DeleteIcon());
    EXPECT_TRUE(tray.Added()) << "a refused delete changes nothing";
}

TEST(TrayRules, AHostThatAppearsTakesTheIconNoHostTook)
{
    RecordingTrayShell shell;
    shell.accept = false;  // no tray host at start
    CTrayRules tray(shell);
    // The refused start-up add leaves the icon wanted but not added. That is the state in which a
    // host that appears later triggers a new add.
    ASSERT_FALSE(tray.AddAtStart());
    tray.SetTip("57%");  // ticks go on; only the value is kept

    EXPECT_FALSE(tray.OnHostAvailabilityChanged(false, false));
    EXPECT_EQ(shell.requests.size(), 1u) << "no host: nothing to ask";

    shell.accept = true;
    // The result tells whether to minimise the window, not whether the icon was added. Here it is
    // false although an add was sent and accepted.
    EXPECT_FALSE(tray.OnHostAvailabilityChanged(true, true)) << "a host is there: the window may stay hidden";
    ASSERT_EQ(shell.requests.size(), 2u);
    EXPECT_EQ(shell.requests[1].request, TrayRequest::Add);
    EXPECT_EQ(shell.requests[1].tip, "57%") << "with the tip the ticks set meanwhile";
    EXPECT_TRUE(tray.Added());

    EXPECT_FALSE(tray.OnHostAvailabilityChanged(true, false));
    EXPECT_EQ(shell.requests.size(), 2u) << "an icon already added is not added twice";
}

TEST(TrayRules, AHiddenWindowIsMinimisedWhenTheHostGoes)
{
    // Minimising needs both conditions, host gone and window hidden: without a tray icon a hidden
    // window would leave the user nothing to click, whereas a visible one can stay as it is.
    struct Case {
        bool available;
        bool windowHidden;
        bool minimise;
    };
    for (const Case c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false},
                         Case{true, false, false}}) {
        RecordingTrayShell shell;
        CTrayRules tray(shell);
        tray.AddAtStart();
        EXPECT_EQ(tray.OnHostAvailabilityChanged(c.available, c.windowHidden), c.minimise)
            << "available " << c.available << " hidden " << c.windowHidden;
    }
}

TEST(TrayRules, OnlyAWantedIconIsAddedAgain)
{
    RecordingTrayShell shell;
    CTrayRules tray(shell);
    EXPECT_FALSE(tray.OnHostRestarted()) << "never added: nothing to restore";
    // A host being there is not enough for an add; someone must have asked for the icon first.
    tray.OnHostAvailabilityChanged(true, false);
    EXPECT_TRUE(shell.requests.empty());

    ASSERT_TRUE(tray.AddAtStart());
    tray.SetTip("80%");
    EXPECT_TRUE(tray.OnHostRestarted()) << "a restarted notification area has lost the icon";
    // Added is still true at this point, but the restarted host knows nothing of the icon, so a
    // modify would have nothing to act on. The add carries the current tip, not the first one.
    EXPECT_EQ(shell.requests.back().request, TrayRequest::Add);
    EXPECT_EQ(shell.requests.back().tip, "80%");

    ASSERT_TRUE(tray.DeleteIcon());
    // Four requests so far: add, modify, add again, delete. The accepted delete also ends the wish
    // for an icon, so neither host event may make a fifth.
    const std::size_t before = shell.requests.size();
    EXPECT_FALSE(tray.OnHostRestarted());
    EXPECT_FALSE(tray.OnHostAvailabilityChanged(true, false));
    EXPECT_EQ(shell.requests.size(), before) << "a deleted icon stays deleted";
}

TEST(TrayRules, OnlyThePrimaryActivationRestoresAndAMinimisedWindowIsOnlyRestored)
{
    EXPECT_EQ(RestoreForActivation(false, false), TrayRestore::Nothing);
    EXPECT_EQ(RestoreForActivation(false, true), TrayRestore::Nothing);
    // The arguments are "primary activation" and "window minimised". Without the first the second
    // does not matter; with it, a minimised window is just shown normal, and one that is not
    // minimised is activated too.
    EXPECT_EQ(RestoreForActivation(true, true), TrayRestore::ShowNormal);
    EXPECT_EQ(RestoreForActivation(true, false), TrayRestore::ShowNormalAndActivate);
}

TEST(TrayRules, HidingWithoutAHostMinimisesInstead)
{
    EXPECT_EQ(HideForTrayHost(true), TrayHide::Hide);
    EXPECT_EQ(HideForTrayHost(false), TrayHide::Minimise);
}

}  // namespace

}  // namespace voltrace
