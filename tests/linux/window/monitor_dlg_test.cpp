// SPDX-License-Identifier: MIT
#include "core/data_path.h"
#include "linux/app/monitor_app.h"
#include "linux/print/print_loader.h"
#include "linux/window/dialog_units.h"
#include "linux/window/info_dialogs.h"
#include "linux/window/monitor_dlg.h"
#include "res/template_102.h"
#include "tests/linux/window/window_fixture.h"
#include "tests/linux/window/window_pixels.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/recording_qt_tray_shell.h"
#include "tests/support/screen_frame.h"
#include "tests/support/status_tick_walk.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace voltrace {

namespace {

// Adds to the shared window fixture two ways of reading what the window shows: the text of a
// control and the painted colour of the LED.
class MonitorWindowTest : public WindowFixture {
protected:
    QString Text(int controlId) const
    {
        // A missing label gives a marker text instead of a null dereference, so the test fails
        // with a readable mismatch and goes on.
        QLabel* label = m_window->Item(controlId);
        return label ? label->text() : QStringLiteral("<no control>");
    }

    // The LED's centre pixel as the window paints it.
    QColor LedCentre() const
    {
        // The whole window is painted into a picture, so this checks the result of painting and
        // not just the image number that the window keeps.
        const QImage image = m_window->grab().toImage();
        return image.pixelColor(LedMiddle());
    }
};

// The window's layout and colours, checked on screens of device pixel ratio 1 and 2.
using MonitorWindowPixels = AtEachPixelRatio<MonitorWindowTest>;
// The suffix from RatioName() tells the runs at the different pixel ratios apart in the test
// names.
INSTANTIATE_TEST_SUITE_P(Screens, MonitorWindowPixels, PIXEL_RATIOS,
                         [](const ::testing::TestParamInfo<int>& info) { return RatioName(info.param); });

TEST_P(MonitorWindowPixels, BeforeTheFirstTickTheTemplateTextsAndTheGreyLedShow)
{
    for (int id : {IDC_POWER_SOURCE_TEXT, IDC_BATTERY_FLAG_TEXT, IDC_PERCENT_TEXT, IDC_LIFE_REMAINING_TEXT,
                   IDC_LIFE_EXPECTED_TEXT}) {
        EXPECT_EQ(Text(id), "...") << id;
    }
    EXPECT_EQ(m_window->LedImage(), 0);
    // LED_CENTRE is indexed by the LED's image number, so the painted colour can be checked
    // against the number that LedImage() reports.
    EXPECT_EQ(LedCentre(), LED_CENTRE[0]);
    EXPECT_EQ(m_window->Tray().Tip(), "Tavvy");
    EXPECT_EQ(m_window->Gauge().GetRangeLower(), 0);
    EXPECT_EQ(m_window->Gauge().GetRangeUpper(), 100);
    EXPECT_EQ(m_window->Gauge().GetStep(), 1);
}

// The window of a screen at ratio 1 rendered into a picture of twice its density: the
// LED keeps its bitmap's pixels. (A screen of ratio 2 draws it from its scalable source.)
TEST_F(MonitorWindowTest, LedStaysSharpAtTwiceThePixelDensity)
{
    Tick(Reading(1, 8, 50));  // charging on mains: green, image 7 after the first tick
    ASSERT_EQ(m_window->LedImage(), 7);
    // The picture has twice the window's width and height in pixels. Setting its ratio to 2 makes
    // render() scale the painting up, so it fills the picture instead of its top left quarter.
    QImage image(m_window->size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    m_window->render(&image);

    const QRect led = m_window->LedRect();
    // The top left corner of the LED's square lies outside the round light, so it serves as the
    // sample of the background colour.
    const QColor background = image.pixelColor(2 * led.left(), 2 * led.top());
    // Each LED pixel becomes a 2x2 block of exactly its own colour: rim, shades or background.
    const QList<QColor> allowed{background, QColor(128, 128, 128), QColor(0, 224, 0), QColor(0, 255, 0),
                                QColor(111, 255, 111)};
    // The LED measures 10 x 10 in window coordinates and therefore 20 x 20 pixels here.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QColor pixel = image.pixelColor(2 * led.left() + x, 2 * led.top() + y);
            EXPECT_TRUE(allowed.contains(pixel))
                << "at " << x << "," << y << ": " << pixel.name().toStdString();
            // Clearing the lowest bit gives the top left pixel of the 2 x 2 block: x = 7 is
            // compared with x = 6, and x = 6 with itself. Smooth scaling would blend neighbours
            // and break this equality.
            EXPECT_EQ(pixel, image.pixelColor(2 * led.left() + (x & ~1), 2 * led.top() + (y & ~1)));
        }
    }
    EXPECT_EQ(image.pixelColor(2 * led.left() + 9, 2 * led.top() + 9), LED_CENTRE[7]);
}

TEST_P(MonitorWindowPixels, TicksWalkTheDecodeTableIntoTextsLedGaugeAndTip)
{
    const int ids[5] = {IDC_POWER_SOURCE_TEXT, IDC_BATTERY_FLAG_TEXT, IDC_PERCENT_TEXT,
                        IDC_LIFE_REMAINING_TEXT, IDC_LIFE_EXPECTED_TEXT};
    // Mirrors the window's blink, which starts off and flips with each tick. It is flipped after
    // Tick() and before the comparison, so the first tick expects the odd image of the pair.
    bool blink = false;
    for (const StatusTickCase& tick : STATUS_TICK_WALK) {
        SCOPED_TRACE(tick.name);
        Tick(tick.reading);
        blink = !blink;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Text(ids[i]).toStdString(), tick.texts[i]) << ids[i];
        }
        // A pair of images starts at ledBase. With base 6 the first tick shows 7, the second 6,
        // the third 7 again.
        const int image = tick.ledBase + (blink ? 1 : 0);
        EXPECT_EQ(m_window->LedImage(), image);
        EXPECT_EQ(LedCentre(), LED_CENTRE[image]);
        EXPECT_EQ(m_window->Gauge().m_colorState, tick.colorState);
        EXPECT_EQ(m_window->Gauge().GetPos(), tick.barPosition);
        EXPECT_EQ(m_window->Gauge().isEnabled(), tick.gaugeEnabled);
        EXPECT_EQ(m_window->Tray().Tip(), tick.tip);
        // The latest tray request must be a change of the existing icon, with the same tip that
        // the window's tray object reports.
        EXPECT_EQ(m_tray.Requests().back().request, TrayRequest::Modify);
        EXPECT_EQ(m_tray.Requests().back().tip, tick.tip);
    }
}

// Keeps each paint of a widget with the LED image the window would draw at that moment.
class PaintRecorder final : public QObject {
public:
    struct Paint {
        QRegion region;
        int ledImage;
    };
    // The filter is installed for the lifetime of the recorder, so the window must outlive it: the
    // destructor still uses the reference.
    PaintRecorder(CMonitorDlg& window) : m_window(window) { window.installEventFilter(this); }
    ~PaintRecorder() override { m_window.removeEventFilter(this); }
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event filter runs before the watched object handles the event, so LedImage() here is
        // the number the coming paint will use.
        if (watched == &m_window && event->type() == QEvent::Paint) {
            paints.push_back({static_cast<QPaintEvent*>(event)->region(), m_window.LedImage()});
        }
        // Returning false passes the event on, so recording does not stop the window from
        // painting.
        return false;
    }

private:
    CMonitorDlg& m_window;
};

// The window's pixels that differ between two pictures of it, as one rectangle.
QRect Changed(const QImage& before, const QImage& after)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. If the
    // pictures are equal the result stays null.
    QRect changed;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            // Both pictures are read at the same coordinates, so they must have the same size; the
            // loops run over the second one.
            if (before.pixel(x, y) != after.pixel(x, y)) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    return changed;
}

TEST_P(MonitorWindowPixels, TheTickPutsTheLedOnTheScreenInTheColourItHasJustDecoded)
{
    // The window has to be exposed, because this test reads the frame on the screen, not a fresh
    // rendering. The events are then drained so that paints left from showing it are not recorded
    // as the tick's.
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QCoreApplication::processEvents();
    PaintRecorder recorder(*m_window);
    const QRect led = DeviceRect(m_window->LedRect());
    const QPoint centre = LedMiddle();

    // Grey before the tick, green (6, and 7 while the blink is on) after it, and on the
    // screen before the tick returns: a light painted before the decode would show
    // image 1, and one left to a later event would not show yet.
    Tick(Reading(1, 8, 50));
    EXPECT_EQ(ScreenFrame(*m_window).pixelColor(centre), LED_CENTRE[7]);
    QCoreApplication::processEvents();

    // A tick that changes no text puts the light's ten by ten pixels on the screen past
    // Qt's repaint: no paint event reaches the window, nothing else changes, and the
    // picture is the one a whole repaint gives.
    recorder.paints.clear();
    // The second tick repeats the same reading, so the texts stay as they are and just the blink
    // changes the picture, from image 7 to image 6.
    const QImage before = ScreenFrame(*m_window);
    Tick(Reading(1, 8, 50));
    QCoreApplication::processEvents();
    const QImage after = ScreenFrame(*m_window);
    EXPECT_TRUE(recorder.paints.empty()) << recorder.paints.size() << " paints";
    EXPECT_EQ(after.pixelColor(centre), LED_CENTRE[6]);
    // QRect::contains() is false for a null rectangle, so this also fails if the tick changed no
    // pixel at all.
    EXPECT_TRUE(led.contains(Changed(before, after)));
    // Both pictures need the same pixel format for the comparison, hence the conversion of the
    // grabbed one.
    EXPECT_TRUE(after == m_window->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_P(MonitorWindowPixels, OnABackgroundOfMoreThanOneColourQtRepaintsTheLedsSquare)
{
    // The LED's images laid onto the background need one colour to lie on.
    QPalette palette = m_window->palette();
    // A Dense4Pattern brush leaves gaps between its dots, so the background has no single colour
    // on which the LED could be laid.
    palette.setBrush(QPalette::Window, QBrush(QColor(200, 200, 255), Qt::Dense4Pattern));
    m_window->setPalette(palette);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    // The first tick changes the texts and so causes repaints of its own. It runs before the
    // recorder exists, which leaves the LED as the only difference for the second tick.
    Tick(Reading(1, 8, 50));
    QCoreApplication::processEvents();

    PaintRecorder recorder(*m_window);
    Tick(Reading(1, 8, 50));
    // Checked straight after Tick() with no event processing in between, so a paint that was
    // merely queued would not be counted yet.
    ASSERT_EQ(recorder.paints.size(), 1u) << "painted by the tick, not by a later event";
    EXPECT_EQ(recorder.paints[0].region, QRegion(m_window->LedRect()));
    EXPECT_EQ(recorder.paints[0].ledImage, 6);
    QCoreApplication::processEvents();
    // Still one paint after the events have run: the tick did not also leave a second repaint in
    // the queue.
    EXPECT_EQ(recorder.paints.size(), 1u);
    const QImage frame = ScreenFrame(*m_window);
    EXPECT_EQ(frame.pixelColor(LedMiddle()), LED_CENTRE[6]);
}

// The ways a window goes out of sight while the ticks go on, and back.
struct OutOfSightCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas that fill it capture nothing.
    void (*leave)(CMonitorDlg& window);
};

// Lets GoogleTest print the way's name in place of the function pointer's bytes.
void PrintTo(const OutOfSightCase& way, std::ostream* out)
{
    *out << way.name;
}

// Each parameter is a pair of a way out of sight and a pixel ratio. The ratio reaches the fixture
// through the PixelRatio() override, the way is read in the test body.
class OutOfSightTest : public MonitorWindowTest,
                       public ::testing::WithParamInterface<std::tuple<OutOfSightCase, int>> {
protected:
    int PixelRatio() const override { return std::get<1>(GetParam()); }
    const OutOfSightCase& Way() const { return std::get<0>(GetParam()); }
};

TEST_P(OutOfSightTest, AWindowBackAfterAnHourShowsTheLatestStatusInItsFirstFrame)
{
    const int ids[5] = {IDC_POWER_SOURCE_TEXT, IDC_BATTERY_FLAG_TEXT, IDC_PERCENT_TEXT,
                        IDC_LIFE_REMAINING_TEXT, IDC_LIFE_EXPECTED_TEXT};
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    // Flag 9 is the sum of 1 for high and 8 for charging. The values of -1 stand in the places
    // where the later readings give the remaining and the full battery time in seconds.
    Tick(Reading(1, 9, 87, -1, -1));  // high and charging on mains: green
    QCoreApplication::processEvents();
    const QImage before = ScreenFrame(*m_window);
    const QRect plotRect = DeviceRect(m_window->Plot().geometry());
    // Kept so that the hidden panel can be shown not to have been updated, even though the
    // readings change.
    const QString percentBefore = Text(IDC_PERCENT_TEXT);

    Way().leave(*m_window);
    ASSERT_TRUE(m_window->PanelOutOfSight());
    // An hour on battery: the charge runs down from 86 % to 57 %, the flags from high to
    // none, and the recorder draws the discharge into the profiles.
    for (int second = 1; second <= 3600; ++second) {
        m_clock.Advance(1);
        // Integer division lowers the charge by one per cent every 124 seconds: second 123 still
        // gives 86, second 124 gives 85, and second 3600 gives 86 - 29 = 57.
        const int percent = 86 - second / 124;
        // The flag stays high down to 67 %, reached at second 2356, and becomes 0 at 66 %, from
        // second 2480.
        const std::uint8_t flag = percent > 66 ? 1 : 0;
        // The remaining time falls with the charge, 100 seconds for each per cent, while the full
        // time stays at 10000 seconds.
        Tick(Reading(0, static_cast<std::uint8_t>(flag), static_cast<std::uint8_t>(percent), percent * 100,
                     10000));
    }
    // The tray tip cannot wait; the panel nobody sees does.
    EXPECT_EQ(m_window->Tray().Tip(), "57%");
    EXPECT_EQ(Text(IDC_PERCENT_TEXT), percentBefore);

    // A tick from the window's own timer would refresh the panel and hide a first frame that was
    // out of date. The count of power reads proves below that none came in between.
    const int readsBefore = m_power.reads;
    m_window->OnTrayActivated(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_power.reads, readsBefore) << "a tick ran before the frame was taken";
    ASSERT_FALSE(m_window->PanelOutOfSight());
    const QImage frame = ScreenFrame(*m_window);

    // These follow from the last reading: 57 x 100 = 5700 seconds is 1:35, and 10000 seconds is
    // 2:46 with the odd 40 seconds dropped. Flag 0 gives an empty text.
    const char* const expected[5] = {"Battery", "", "57%", "1:35", "2:46"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(ids[i]).toStdString(), expected[i]) << ids[i];
    }
    // 3601 ticks in all, so the blink is on: the yellow pair's light image.
    EXPECT_EQ(m_window->LedImage(), 5);
    EXPECT_EQ(frame.pixelColor(LedMiddle()), LED_CENTRE[5]);
    EXPECT_EQ(m_window->Gauge().GetPos(), 57);
    EXPECT_EQ(m_window->Gauge().m_colorState, 3);
    // The picture on the screen is the one the window's present state paints, and the
    // plot in it is not the one from before the hour.
    const QImage fresh = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The sizes are asserted first, so a wrong frame size is reported as such and not as a
    // difference in content.
    ASSERT_EQ(frame.size(), fresh.size());
    EXPECT_TRUE(frame == fresh) << "parts of the first frame are left from before";
    // The plot is compared separately, so a failure shows whether the plot itself is out of date
    // or something else in the window.
    EXPECT_EQ(frame.copy(plotRect), fresh.copy(plotRect));
    EXPECT_NE(frame.copy(plotRect), before.copy(plotRect)) << "the hour changed nothing in the plot";
}

// Combines both ways of leaving with the pixel ratios, so the first frame is checked for each
// pair.
INSTANTIATE_TEST_SUITE_P(
    Ways, OutOfSightTest,
    ::testing::Combine(::testing::Values(OutOfSightCase{"HiddenIntoTheTray",
                                                        [](CMonitorDlg& window) { window.HideToTray(); }},
                                         OutOfSightCase{"Minimised",
                                                        [](CMonitorDlg& window) { window.showMinimized(); }}),
                       PIXEL_RATIOS),
    [](const ::testing::TestParamInfo<std::tuple<OutOfSightCase, int>>& info) {
        return std::get<0>(info.param).name + RatioName(std::get<1>(info.param));
    });

TEST_F(MonitorWindowTest, TrayIconIsAddedOnceWithIconAndTipAndDeletedAtTheEnd)
{
    // The fixture's window has not been shown or ticked here, so the icon must have been added
    // while the window was being set up.
    ASSERT_EQ(m_tray.Requests().size(), 1u);
    const auto& add = m_tray.Requests().front();
    EXPECT_EQ(add.request, TrayRequest::Add);
    EXPECT_EQ(add.tip, "Tavvy");
    EXPECT_FALSE(m_tray.icons.front().isNull());
    // Equal cache keys mean that both are the same icon, not two that merely look alike.
    EXPECT_EQ(m_tray.icons.front().cacheKey(), m_window->windowIcon().cacheKey());
    EXPECT_TRUE(m_window->Tray().Added());

    // Hiding and restoring never touch the icon.
    m_window->show();
    m_window->HideToTray();
    m_window->OnTrayActivated(true);
    EXPECT_EQ(m_tray.Requests().size(), 1u);

    // Destroying the window is what removes the tray icon; the recorder belongs to the fixture and
    // can still be read afterwards.
    m_window.reset();
    ASSERT_EQ(m_tray.Requests().size(), 2u);
    EXPECT_EQ(m_tray.Requests().back().request, TrayRequest::Delete);
}

TEST_F(MonitorWindowTest, AFailedReadLeavesTheTrayAlone)
{
    Tick(Reading(1, 1, 90));
    const std::size_t requests = m_tray.Requests().size();
    // An empty optional stands for a failed read. The request count must not move, so the tray
    // keeps the tip of the last good reading.
    Tick(std::nullopt);
    EXPECT_EQ(m_tray.Requests().size(), requests);
    Tick(Reading(1, 1, 90));
    ASSERT_EQ(m_tray.Requests().size(), requests + 1) << "every good tick sets the tip, changed or not";
    EXPECT_EQ(m_tray.Requests().back().tip, "90%");
}

TEST_F(MonitorWindowTest, TheStoreIsSavedAfterEveryThreeHundredthTick)
{
    const QString path = QString::fromStdString(m_dataPath);
    // Odd ticks fail and even ones succeed, which shows that the count towards the save includes
    // ticks whose read failed.
    for (int tick = 1; tick < 300; ++tick) {
        Tick(tick % 2 == 0 ? std::optional(Reading(0, 1, 80)) : std::nullopt);
    }
    EXPECT_FALSE(QFile::exists(path)) << "nothing saved by the 299th tick";
    // The 300th tick fails to read as well and must still save.
    Tick(std::nullopt);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), static_cast<qint64>(DATA_FILE_SIZE));
}

TEST_P(MonitorWindowPixels, ControlsSitAtTheirTemplatePlacesBelowTheMenuBar)
{
    const DialogUnits units(m_window->font());
    const int top = m_window->MenuBar().height();
    ASSERT_GT(top, 0);
    // Template coordinates start below the menu bar, while widget geometry starts at the window's
    // top edge, so each expected rectangle is moved down by the bar's height.
    const auto templateRect = [&](int id) {
        const ControlTemplate* control = FindControl(TEMPLATE_102, id);
        return units.Rect(control->x, control->y, control->cx, control->cy).translated(0, top);
    };
    EXPECT_EQ(m_window->Plot().geometry(), templateRect(IDC_PLOT));
    EXPECT_EQ(m_window->Gauge().geometry(), templateRect(IDC_GAUGE));
    EXPECT_EQ(m_window->KeepAwakeCheck().geometry(), templateRect(IDC_KEEP_AWAKE));
    // The LED's anchor is a bitmap static: the bitmap's size at the template's place.
    EXPECT_EQ(m_window->LedRect(), QRect(templateRect(IDC_LED_ANCHOR).topLeft(), QSize(10, 10)));

    // Every static text of the template, with its text, at its place.
    int texts = 0;
    for (const ControlTemplate& control : TEMPLATE_102.controls) {
        if (control.kind != ControlKind::StaticText) {
            continue;
        }
        const QRect rect = units.Rect(control.x, control.y, control.cx, control.cy).translated(0, top);
        bool found = false;
        // Text and place must match on the same label. Text alone would not do, since several
        // controls start with the same "..." and could be swapped without notice.
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            found =
                found || (label->text() == QString::fromLatin1(control.text) && label->geometry() == rect);
        }
        EXPECT_TRUE(found) << control.text << " at " << control.x << "," << control.y;
        ++texts;
    }
    // Fixes the number of texts compared, so the loop cannot pass by finding nothing to check.
    EXPECT_EQ(texts, 16);

    const QRect client = units.Rect(0, 0, 249, 175);
    EXPECT_EQ(m_window->minimumSize(), QSize(client.width(), client.height() + top));
    // Equal minimum and maximum sizes keep the window from being resized; the height includes the
    // menu bar on top of the 175 units.
    EXPECT_EQ(m_window->maximumSize(), m_window->minimumSize());
    EXPECT_FALSE(m_window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(m_window->windowTitle(), "Tavelin Voltrace Version 1.14");
}

TEST_F(MonitorWindowTest, MenuBarHoldsMenu138)
{
    // Flattens the menu into one string, popups separated by " | " and their items by commas. One
    // comparison then covers texts, mnemonics and order, and a failure prints the whole menu.
    QStringList layout;
    for (QAction* popup : m_window->MenuBar().actions()) {
        QStringList items;
        for (QAction* item : popup->menu()->actions()) {
            items << item->text();
        }
        layout << popup->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(layout.join(" | ").toStdString(),
              "Plo&t: &Clear | &Print: Print &Window | &Window: &Hide | &Help: &Notes, &About");
}

TEST_F(MonitorWindowTest, EnterDoesNothingHideKeepsTheLoopAndEscapeEndsIt)
{
    bool stillOpenAfterEnter = false;
    bool hiddenWhileRunning = false;
    bool restoredByTray = false;
    // RunModal() blocks, so the steps are queued first and run inside its loop. The flags carry
    // the outcomes back to the checks after it.
    QTimer::singleShot(0, m_window.get(), [&] {
        // Keys go where a user's would, to the focused control, or to the window if nothing has
        // the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        stillOpenAfterEnter = m_window->isVisible();

        ChooseMenuItem(QStringLiteral("&Hide"));
        hiddenWhileRunning = !m_window->isVisible();
        // A QDialog run by plain exec() leaves its loop when it is hidden. This timer is started
        // after the hiding, so the window comes back only if the loop is still running.
        QTimer::singleShot(10, m_window.get(), [&] {
            m_window->OnTrayActivated(true);
            restoredByTray = m_window->isVisible();
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            QTest::keyClick(focus, Qt::Key_Escape);
        });
    });
    // Rejects the window after ten seconds, so a loop that nothing else ends does not hang the
    // run.
    QTimer failsafe;
    failsafe.callOnTimeout(m_window.get(), &QDialog::reject);
    failsafe.start(10000);

    const int result = CMonitorApp::RunModal(*m_window);
    EXPECT_TRUE(failsafe.isActive()) << "the window did not end by itself";
    EXPECT_TRUE(stillOpenAfterEnter);
    EXPECT_TRUE(hiddenWhileRunning);
    EXPECT_TRUE(restoredByTray);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(MonitorWindowTest, TheCloseCommandEndsTheWindowLikeEscape)
{
    // Queued so that close() arrives while the modal loop is running.
    QTimer::singleShot(0, m_window.get(), [&] { m_window->close(); });
    QTimer failsafe;
    failsafe.callOnTimeout(m_window.get(), &QDialog::reject);
    failsafe.start(10000);

    EXPECT_EQ(CMonitorApp::RunModal(*m_window), QDialog::Rejected);
    EXPECT_TRUE(failsafe.isActive()) << "closing did not end the window";
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(MonitorWindowTest, DoubleClickRestoresOnlyThePrimaryActivation)
{
    m_window->show();
    m_window->HideToTray();
    ASSERT_FALSE(m_window->isVisible());

    // False stands for an activation other than the primary one and must leave the window hidden.
    m_window->OnTrayActivated(false);  // a single click, a right click, the middle button
    EXPECT_FALSE(m_window->isVisible());

    m_window->OnTrayActivated(true);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get(), 2000));
    // The control that had the focus (the plot, from the start) has it again.
    EXPECT_EQ(QApplication::focusWidget(), &m_window->Plot());

    // Minimised: the double-click restores it to its normal size.
    m_window->showMinimized();
    // Asserted first, because otherwise the later check that it is no longer minimised would prove
    // nothing.
    ASSERT_TRUE(m_window->isMinimized());
    m_window->OnTrayActivated(true);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
}

TEST_F(MonitorWindowTest, WithoutATrayHostHideMinimisesInstead)
{
    m_window->show();
    m_trayAvailable = false;
    ChooseMenuItem(QStringLiteral("&Hide"));
    // Qt counts a minimised window as visible, so both checks together tell minimised from hidden.
    // Without a tray icon a hidden window could not be brought back by the user.
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isMinimized());

    // Hidden while a host was there, then the host goes: the window comes back minimised.
    m_window->showNormal();
    m_trayAvailable = true;
    m_window->HideToTray();
    ASSERT_FALSE(m_window->isVisible());
    m_trayAvailable = false;
    // Changing the fixture's flag does not notify the window by itself, so the test delivers the
    // change directly.
    m_window->OnTrayAvailabilityChanged(false);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isMinimized());
}

TEST_F(MonitorWindowTest, KeepAwakeFollowsTheCheckBoxFromTheNextTick)
{
    Tick(Reading(0, 0, 50));
    EXPECT_EQ(m_keepAwake.requests, 0);

    m_window->KeepAwakeCheck().click();
    EXPECT_TRUE(m_window->Monitor().KeepAwake());
    // The click changes the setting but makes no request; requests are made by ticks.
    EXPECT_EQ(m_keepAwake.requests, 0);
    Tick(Reading(0, 0, 50));
    Tick(std::nullopt);  // also when the read then fails
    EXPECT_EQ(m_keepAwake.requests, 2);

    m_window->KeepAwakeCheck().click();
    EXPECT_FALSE(m_window->Monitor().KeepAwake());
    Tick(Reading(0, 0, 50));
    // The count stays at 2, so switching the box off stops the requests from the next tick on.
    EXPECT_EQ(m_keepAwake.requests, 2);
}

TEST_F(MonitorWindowTest, ClearResetsTheStoreWithoutSaving)
{
    // Moves a value, a state and a write position away from what clearing sets, so that each check
    // below can fail if its field is left out.
    m_store->SetValue(CURVE_CHARGE, 10, 77.0);
    m_store->SetState(CURVE_DISCHARGE, 3, SAMPLE_CURRENT);
    m_store->SetWritePos(CURVE_DISCHARGE, 12);
    // Moves the clock on, so a start time left from before the clearing would not equal the
    // present time.
    m_clock.Advance(600);

    ChooseMenuItem(QStringLiteral("&Clear"));

    EXPECT_EQ(m_store->Value(CURVE_CHARGE, 10), 5.0);
    EXPECT_EQ(m_store->State(CURVE_DISCHARGE, 3), SAMPLE_PROJECTED);
    EXPECT_EQ(m_store->WritePos(CURVE_DISCHARGE), 0);
    EXPECT_EQ(m_store->StartTime(CURVE_CHARGE), m_clock.Now());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_dataPath)));
}

TEST_F(MonitorWindowTest, HoverRefreshRunsOnlyWhileAPointerChangeWaits)
{
    m_window->show();
    EXPECT_FALSE(TimerRunning(*m_window, HOVER_REFRESH_TIMER));

    CPlotButton& plot = m_window->Plot();
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), plot.mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers the move before it returns, so the pending state can be checked at once
    // without an event loop.
    QCoreApplication::sendEvent(&plot, &move);
    ASSERT_TRUE(plot.HoverPending());
    EXPECT_TRUE(TimerRunning(*m_window, HOVER_REFRESH_TIMER));

    FireTimer(*m_window, HOVER_REFRESH_TIMER);  // takes the move up
    EXPECT_FALSE(plot.HoverPending());
    EXPECT_TRUE(TimerRunning(*m_window, HOVER_REFRESH_TIMER));
    // The timer outlasts the move by one firing: it stops on the first one that finds nothing
    // waiting, which spares the window a timer that runs for ever.
    FireTimer(*m_window, HOVER_REFRESH_TIMER);  // finds nothing: the refresh ends
    EXPECT_FALSE(TimerRunning(*m_window, HOVER_REFRESH_TIMER));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&plot, &leave);
    // Leaving the plot counts as a pointer change too and starts the stopped timer again.
    EXPECT_TRUE(TimerRunning(*m_window, HOVER_REFRESH_TIMER));
}

TEST_F(MonitorWindowTest, EachHelpAndPrintItemOpensItsOwnWindowOverTheWindow)
{
    // No print module lies where this test program would look for one.
    for (const QString& candidate : CPrintLoader::Candidates(QCoreApplication::applicationDirPath())) {
        ASSERT_FALSE(QFileInfo::exists(candidate)) << candidate.toStdString();
    }
    // Pairs each menu item with a test for the window it should open. Without a print module the
    // print item leads to a message box, recognised by its title and the start of its text.
    const struct {
        const char* item;
        bool (*isItsWindow)(QWidget& modal);
    } items[] = {
        {"&Notes", [](QWidget& modal) { return qobject_cast<CNotesDlg*>(&modal) != nullptr; }},
        {"&About", [](QWidget& modal) { return qobject_cast<CAboutDlg*>(&modal) != nullptr; }},
        {"Print &Window",
         [](QWidget& modal) {
             auto* box = qobject_cast<QMessageBox*>(&modal);
             return box != nullptr && box->windowTitle() == "Tavelin Voltrace Version 1.14" &&
                    box->text().startsWith("Printing is not available: ");
         }},
    };
    m_window->show();
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        bool opened = false;
        QWidget* owner = nullptr;
        // Choosing the item blocks while its modal window is open, so the inspection is queued
        // first and runs inside that window's loop.
        QTimer::singleShot(0, m_window.get(), [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr) {
                opened = item.isItsWindow(*modal);
                owner = modal->parentWidget();
                // Closing the window with Escape lets ChooseMenuItem() return. If no modal window
                // is found, opened stays false and the check below reports it.
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        ChooseMenuItem(QString::fromLatin1(item.item));
        EXPECT_TRUE(opened);
        EXPECT_EQ(owner, m_window.get());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(MonitorWindowTest, StatusTimerKeepsTickingWhileAboutIsOpen)
{
    // Supplies enough good readings for the ticks that the window's real timer makes while the
    // test waits.
    for (int i = 0; i < 10; ++i) {
        m_power.script.push_back(Reading(0, 0, 61));
    }
    m_window->show();
    QString percentWhileOpen;
    QTimer::singleShot(0, m_window.get(), [&] {
        // Started before the dialog opens, as ChooseMenuItem() does not return until it closes.
        // After 1.3 seconds the text is read with the dialog still open, so a timer stalled by the
        // modal loop would show.
        QTimer::singleShot(1300, m_window.get(), [&] {
            percentWhileOpen = Text(IDC_PERCENT_TEXT);
            QWidget* about = QApplication::activeModalWidget();
            ASSERT_NE(about, nullptr);
            QTest::keyClick(about, Qt::Key_Escape);
        });
        ChooseMenuItem(QStringLiteral("&About"));
    });
    QTest::qWait(1500);
    EXPECT_EQ(percentWhileOpen, "61%");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MonitorWindowTest, ExitRequestClosesAnOpenDialogAndThenTheWindow)
{
    auto* app = qobject_cast<CMonitorApp*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    bool aboutReturned = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        // Queued on the application before About opens, so the request arrives while two modal
        // loops are nested, the dialog's inside the window's.
        QTimer::singleShot(50, app, [app] { app->OnExitRequest(); });
        ChooseMenuItem(QStringLiteral("&About"));
        // Reached only once the dialog's own loop has ended, which shows that the dialog was
        // closed and not just the window behind it.
        aboutReturned = true;
    });
    QTimer failsafe;
    failsafe.callOnTimeout(m_window.get(), &QDialog::reject);
    failsafe.start(10000);

    app->RunMainWindow(*m_window);
    EXPECT_TRUE(failsafe.isActive()) << "the exit request did not end the window";
    EXPECT_TRUE(aboutReturned);
    EXPECT_FALSE(m_window->isVisible());
    // The application must not keep a pointer to a window that it no longer runs.
    EXPECT_EQ(app->MainWindow(), nullptr);
}

TEST_F(MonitorWindowTest, AShowRequestRestoresFromHiddenOrMinimisedAndActivates)
{
    std::vector<bool> answers;
    // Records every answer in order, so a missing or repeated answer shows up as a different
    // vector.
    QObject::connect(m_window.get(), &CMonitorDlg::showRequestDone,
                     [&answers](bool shown) { answers.push_back(shown); });
    m_window->show();
    m_window->HideToTray();
    ASSERT_FALSE(m_window->isVisible());
    m_window->OnShowRequest("token-from-the-launcher");
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get(), 2000));
    // Answered once the window is on the screen, and the token is not left behind.
    EXPECT_TRUE(QTest::qWaitFor([&answers] { return !answers.empty(); }, CMonitorDlg::SHOW_REQUEST_WAIT_MS));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(m_window->OnScreen());
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));

    m_window->showMinimized();
    ASSERT_TRUE(m_window->isMinimized());
    // The second request carries no token and must still restore the window, this time from
    // minimised.
    m_window->OnShowRequest();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(
        QTest::qWaitFor([&answers] { return answers.size() == 2; }, CMonitorDlg::SHOW_REQUEST_WAIT_MS));
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
}

TEST_F(MonitorWindowTest, ThePeriodicSaveReportsItsOutcome)
{
    std::vector<SaveResult> results;
    QObject::connect(m_window.get(), &CMonitorDlg::profilesSaved,
                     [&results](SaveResult result) { results.push_back(result); });
    // A directory under the data file's name: the save leaves it alone and says so.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dataPath)));
    // One steady reading on battery for all ticks, so the outcome of a save depends just on what
    // lies at the data path.
    const PowerStatusRecord onBattery = Reading(0, 0, 57, 3600, 7200);
    for (int tick = 1; tick <= 299; ++tick) {
        Tick(onBattery);
    }
    EXPECT_TRUE(results.empty()) << "no save before the 300th tick";
    Tick(onBattery);
    // Exactly one result after 300 ticks: the save is attempted once and its failure is reported
    // instead of being passed over.
    EXPECT_EQ(results, std::vector<SaveResult>{SaveResult::NotAFile});

    // rmdir() removes only an empty directory, so its success also shows that the failed save left
    // nothing inside.
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(m_dataPath)));
    for (int tick = 1; tick <= 300; ++tick) {
        Tick(onBattery);
    }
    // The second save comes 300 ticks after the first, so a failed save neither stops the periodic
    // saving nor brings on an early retry.
    EXPECT_EQ(results, (std::vector<SaveResult>{SaveResult::NotAFile, SaveResult::Saved}));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_dataPath)).isFile());
}

}  // namespace

}  // namespace voltrace
