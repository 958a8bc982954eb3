// SPDX-License-Identifier: MIT
#include "linux/controls/resource_images.h"
#include "linux/window/dialog_units.h"
#include "linux/window/info_dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace voltrace {

namespace {

// Looks a control up by its object name, "control" followed by its order number, so order 4 finds
// "control4". The search covers all descendants and gives null when no widget has that name.
QWidget* Control(QDialog& dialog, int order)
{
    return dialog.findChild<QWidget*>(QStringLiteral("control%1").arg(order));
}

// The cast turns both a missing control and one of another class into null, so a single ASSERT_NE
// in a test covers presence and type together.
template <typename T>
T* ControlAs(QDialog& dialog, int order)
{
    return qobject_cast<T*>(Control(dialog, order));
}

// The units come from the dialog's own font, so expectations written in dialog units turn into the
// right pixels for whatever font the dialog ends up with.
DialogUnits UnitsOf(const QDialog& dialog)
{
    return DialogUnits(dialog.font());
}

TEST(AboutDialog, LaysOutTemplate100)
{
    CAboutDlg dialog;
    const DialogUnits units = UnitsOf(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tavelin Voltrace"));
    EXPECT_EQ(dialog.font().pointSize(), 8);
    EXPECT_EQ(dialog.size(), QSize(units.X(191), units.Y(62)));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";

    QLabel* icon = ControlAs<QLabel>(dialog, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pos(), QPoint(units.X(11), units.Y(17)));
    EXPECT_FALSE(icon->pixmap().isNull());
    // QPixmap has no comparison by content, so both sides become QImage, whose operator== compares
    // the pixels.
    EXPECT_EQ(icon->pixmap().toImage(), VoltraceIcon().pixmap(32, 32).toImage()) << "icon 128 at 32 x 32";

    QLabel* version = ControlAs<QLabel>(dialog, 2);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Voltrace Version 1.14"));
    EXPECT_EQ(version->geometry(), units.Rect(47, 10, 119, 8));

    QLabel* notice = ControlAs<QLabel>(dialog, 3);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->text().isEmpty());
    EXPECT_FALSE(notice->text().contains(QLatin1Char('\n'))) << "one line";
    // The text is measured with the label's own font. A geometry check alone would still pass if
    // the text were wider than the label and got cut off.
    EXPECT_LE(QFontMetrics(notice->font()).horizontalAdvance(notice->text()), notice->width())
        << "the notice fits its one line in the desktop font";
    EXPECT_EQ(notice->geometry(), units.Rect(47, 25, 119, 8));

    QPushButton* dismiss = ControlAs<QPushButton>(dialog, 4);
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->text(), QStringLiteral("Dismiss"));
    EXPECT_TRUE(dismiss->isDefault());
    EXPECT_EQ(dismiss->geometry(), units.Rect(70, 41, 50, 14));
}

TEST(NotesDialog, LaysOutTemplate140WithItsTextsExactly)
{
    CNotesDlg dialog;
    const DialogUnits units = UnitsOf(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(dialog.size(), QSize(units.X(191), units.Y(151)));

    // One expected text control: its order number, its exact text, and its place as x, y, width
    // and height in dialog units. The QRect is just a holder for the four numbers until
    // units.Rect() turns them into pixels.
    struct Text {
        int order;
        const char* text;
        QRect dlu;
    };
    // Leading spaces, double spaces and line breaks are part of the expected texts, since the
    // comparison below is exact.
    const Text texts[] = {
        {1, "Discharge Data", {41, 28, 57, 8}},
        {2, "Charge Data", {41, 20, 57, 8}},
        {7, "Projected Data", {41, 36, 57, 8}},
        {9, " Darker color\n indicates older\n data", {123, 20, 55, 26}},
        {10,
         "These are the values reported by the battery's charging system.  Accuracy varies depending on your "
         "system.",
         {14, 67, 164, 24}},
        {14,
         "If checked, the computer is periodically reminded not to shutdown or hibernate",
         {15, 114, 104, 27}},
    };
    for (const Text& t : texts) {
        QLabel* label = ControlAs<QLabel>(dialog, t.order);
        ASSERT_NE(label, nullptr) << t.order;
        EXPECT_EQ(label->text(), QString::fromLatin1(t.text)) << t.order;
        // With plain text set, the label shows these strings literally and does not check them for
        // rich text markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->geometry(), units.Rect(t.dlu.x(), t.dlu.y(), t.dlu.width(), t.dlu.height()))
            << t.order;
    }

    // The same struct serves the group boxes, whose titles carry their padding spaces too: the
    // first two have one at each end, the third only in front.
    const Text boxes[] = {
        {8, " Plot Legend ", {7, 7, 177, 43}},
        {11, " Battery Life ", {7, 55, 177, 42}},
        {13, " Keep Awake", {7, 101, 120, 43}},
    };
    for (const Text& b : boxes) {
        QGroupBox* box = ControlAs<QGroupBox>(dialog, b.order);
        ASSERT_NE(box, nullptr) << b.order;
        EXPECT_EQ(box->title(), QString::fromLatin1(b.text));
        EXPECT_EQ(box->geometry(), units.Rect(b.dlu.x(), b.dlu.y(), b.dlu.width(), b.dlu.height()));
    }

    QFrame* line = ControlAs<QFrame>(dialog, 12);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::VLine);
    EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(line->geometry(), units.Rect(114, 16, 1, 30));

    QPushButton* dismiss = ControlAs<QPushButton>(dialog, 3);
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->text(), QStringLiteral("Dismiss"));
    EXPECT_TRUE(dismiss->isDefault());
    EXPECT_EQ(dismiss->geometry(), units.Rect(134, 118, 50, 14));
}

TEST(NotesDialog, LegendBitmapsAreDrawnPixelExactAtTheirOwnSize)
{
    CNotesDlg dialog;
    const DialogUnits units = UnitsOf(dialog);
    // grab() renders the dialog with its children into a picture without the dialog being shown,
    // so the pixels do not depend on a window manager or on what covers the window.
    const QImage picture = dialog.grab().toImage();
    // The loops below use widget coordinates directly as pixel indexes, which is right only at
    // ratio 1. At ratio 2 the 24 x 2 bitmap would cover 48 x 4 pixels of the picture.
    ASSERT_EQ(picture.devicePixelRatio(), 1.0);

    struct Legend {
        int order;
        int dluY;
        QRgb older;
        QRgb newer;
    };
    const Legend legends[] = {
        {4, 23, qRgb(0, 128, 0), qRgb(0, 255, 0)},
        {5, 31, qRgb(217, 217, 0), qRgb(255, 255, 0)},
        {6, 40, qRgb(128, 128, 128), qRgb(128, 128, 128)},
    };
    for (const Legend& legend : legends) {
        QLabel* bitmap = ControlAs<QLabel>(dialog, legend.order);
        ASSERT_NE(bitmap, nullptr);
        const QPoint origin(units.X(16), units.Y(legend.dluY));
        EXPECT_EQ(bitmap->geometry(), QRect(origin, QSize(24, 2))) << "not the template's 16 x 1";
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 24; ++x) {
                // The left twelve columns hold the older colour and the right twelve the newer.
                // For control 6 both are the same grey, so its bitmap is one plain bar.
                const QRgb expected = x < 12 ? legend.older : legend.newer;
                // The mask drops the alpha byte, so just red, green and blue are compared.
                ASSERT_EQ(picture.pixel(origin + QPoint(x, y)) & 0xFFFFFF, expected & 0xFFFFFF)
                    << "bitmap " << legend.order << " at " << x << "," << y;
            }
        }
        // Nothing of the bitmap spills beyond its 24 x 2 pixels.
        EXPECT_NE(picture.pixel(origin + QPoint(24, 0)) & 0xFFFFFF, legend.newer & 0xFFFFFF);
        // Row 2 is the first one below the bitmap, just as column 24 above is the first one to its
        // right.
        EXPECT_NE(picture.pixel(origin + QPoint(0, 2)) & 0xFFFFFF, legend.older & 0xFFFFFF);
    }
}

TEST(NotesDialog, GroupBoxesStayBeneathTheControlsTheyFrame)
{
    CNotesDlg dialog;
    // Qt keeps sibling widgets in the child list in stacking order, bottom first, so a smaller
    // index means further beneath. A box above its contents could cover them.
    const QObjectList& children = dialog.children();
    const auto stackIndex = [&](int order) { return children.indexOf(Control(dialog, order)); };
    for (const int box : {8, 11, 13}) {
        for (const int inside : {1, 2, 4, 9, 10, 14}) {
            EXPECT_LT(stackIndex(box), stackIndex(inside)) << "box " << box << " over " << inside;
        }
    }
}

// How a user ends the dialog, run from inside its modal loop.
enum class Closing { Dismiss, Enter, Escape };

// One way to close one kind of dialog. The factory takes the owner as its argument, so the test
// body can create the dialog after the owner is on the screen; the name becomes the suffix of the
// test's name.
struct CloseCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(QWidget*)> make;
    Closing closing;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class InfoDialogClosing : public ::testing::TestWithParam<CloseCase> {};

// exec() blocks until the dialog ends, so everything done to the open dialog is queued on timers
// beforehand and runs inside its modal loop.
TEST_P(InfoDialogClosing, ClosesTheModalDialog)
{
    QWidget owner;
    owner.setGeometry(200, 150, 500, 400);
    owner.show();
    // The dialog is a child of the owner and is also held by the unique_ptr. Being declared after
    // the owner, it is destroyed first and leaves the owner's child list, so it is not deleted
    // twice.
    std::unique_ptr<QDialog> dialog = GetParam().make(&owner);
    const Closing closing = GetParam().closing;

    bool wasCentred = false;
    QTimer::singleShot(0, dialog.get(), [&] {
        // The position is taken before the dialog is closed, while it is still on the screen. Up
        // to two pixels of combined horizontal and vertical distance are allowed, which leaves
        // room for rounding when sizes are odd.
        wasCentred =
            (dialog->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2;
        switch (closing) {
        case Closing::Dismiss: QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton); break;
        // The key goes to the dialog itself, not to the button, so this exercises the dialog's
        // handling of its default button.
        case Closing::Enter: QTest::keyClick(dialog.get(), Qt::Key_Return); break;
        case Closing::Escape: QTest::keyClick(dialog.get(), Qt::Key_Escape); break;
        }
    });
    // A safety net so that a dialog that fails to close ends the test instead of hanging it.
    bool forced = false;
    // The dialog is the timer's context object, so destroying the dialog cancels a pending timer,
    // and the lambda cannot run later on locals that are gone. The result -1 differs from both
    // Accepted and Rejected.
    QTimer::singleShot(5000, dialog.get(), [&] {
        forced = true;
        dialog->done(-1);
    });
    const int result = dialog->exec();
    EXPECT_FALSE(forced) << "the dialog did not close";
    // Dismiss and Enter must give Accepted, Escape must give Rejected.
    EXPECT_EQ(result, closing == Closing::Escape ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(wasCentred) << "opened centred over its owner";
}

// Gives the factories one common signature: std::function needs a unique_ptr to the base class
// QDialog, whichever dialog is made.
std::unique_ptr<QDialog> MakeAbout(QWidget* owner)
{
    return std::make_unique<CAboutDlg>(owner);
}

std::unique_ptr<QDialog> MakeNotes(QWidget* owner)
{
    return std::make_unique<CNotesDlg>(owner);
}

// Both dialogs are paired with all three ways of closing, six cases in all. The last argument
// names the tests after the cases instead of numbering them.
INSTANTIATE_TEST_SUITE_P(AboutAndNotes, InfoDialogClosing,
                         ::testing::Values(CloseCase{"AboutDismiss", MakeAbout, Closing::Dismiss},
                                           CloseCase{"AboutEnter", MakeAbout, Closing::Enter},
                                           CloseCase{"AboutEscape", MakeAbout, Closing::Escape},
                                           CloseCase{"NotesDismiss", MakeNotes, Closing::Dismiss},
                                           CloseCase{"NotesEnter", MakeNotes, Closing::Enter},
                                           CloseCase{"NotesEscape", MakeNotes, Closing::Escape}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

}  // namespace

}  // namespace voltrace
