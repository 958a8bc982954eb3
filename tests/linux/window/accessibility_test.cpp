// SPDX-License-Identifier: MIT
// The main window's keyboard focus frame and its status light for assistive technology,
// offscreen: what a user sees must not change by a pixel unless the keyboard moved
// the focus onto the plot.
#include "linux/print/window_picture.h"
#include "linux/window/monitor_dlg.h"
#include "linux/window/window_accessible.h"
#include "res/template_102.h"
#include "tests/linux/window/window_fixture.h"
#include "tests/linux/window/window_pixels.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/paint_counter.h"
#include "tests/support/recording_qt_tray_shell.h"
#include "tests/support/screen_frame.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace voltrace {

namespace {

QImage Picture(const QPicture& picture)
{
    QImage image(picture.boundingRect().size() + QSize(1, 1), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.drawPicture(-picture.boundingRect().topLeft(), picture);
    return image;
}

class WindowAccessibilityTest : public WindowFixture {
protected:
    void ShowActive()
    {
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // The plot's pixels as the window shows them, at the screen's pixel ratio.
    QImage PlotOnScreen() const
    {
        CPlotButton& plot = m_window->Plot();
        return m_window->grab(plot.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // One logical pixel of a picture in the screen's pixels: the colour of its device
    // pixels, or 0 (no colour) where they differ.
    QRgb LogicalPixel(const QImage& image, int x, int y) const
    {
        const QRect block = DeviceRect(QRect(x, y, 1, 1));
        const QRgb colour = image.pixel(block.topLeft());
        for (int dy = block.top(); dy <= block.bottom(); ++dy) {
            for (int dx = block.left(); dx <= block.right(); ++dx) {
                if (image.pixel(dx, dy) != colour) {
                    return 0;
                }
            }
        }
        return colour;
    }

    // The plot's own picture, as it paints with no focus at all, in the screen's pixels.
    QImage PlotWithoutFocus() const
    {
        CPlotButton& plot = m_window->Plot();
        QImage image(plot.size() * PixelRatio(), QImage::Format_RGB32);
        image.setDevicePixelRatio(PixelRatio());
        QPainter painter(&image);
        plot.PaintControl(painter, false);
        return image;
    }
};

// What the window shows, checked on screens of device pixel ratio 1 and 2.
using WindowAccessibilityPixels = AtEachPixelRatio<WindowAccessibilityTest>;
INSTANTIATE_TEST_SUITE_P(Screens, WindowAccessibilityPixels, PIXEL_RATIOS,
                         [](const ::testing::TestParamInfo<int>& info) { return RatioName(info.param); });

TEST_P(WindowAccessibilityPixels, StartUpPixelsAreThoseOfTheWindowWithoutItsAccessibleParts)
{
    ShowActive();
    CPlotButton& plot = m_window->Plot();
    // The window gives the plot the focus at start-up, and tells it "Tab" while showing.
    ASSERT_TRUE(plot.hasFocus());
    EXPECT_FALSE(plot.FocusFrameShown());
    EXPECT_EQ(PlotOnScreen(), PlotWithoutFocus());

    // The status light over the LED paints nothing: the window looks the same without it.
    EXPECT_EQ(m_window->StatusLight().geometry(), m_window->LedRect());
    const QImage withLight = m_window->grab().toImage();
    m_window->StatusLight().hide();
    EXPECT_EQ(m_window->grab().toImage(), withLight);
}

TEST_P(WindowAccessibilityPixels, FocusFrameShowsOnlyWhileTheKeyboardBroughtTheFocus)
{
    ShowActive();
    CPlotButton& plot = m_window->Plot();
    const QRgb frame = qRgb(0, 0, 0);
    const QRgb background = qRgb(80, 128, 176);

    // Tab goes round the two tab stops, the check box and back to the plot.
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    ASSERT_TRUE(m_window->KeepAwakeCheck().hasFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    ASSERT_TRUE(plot.hasFocus());
    EXPECT_TRUE(plot.FocusFrameShown());
    const QImage framed = PlotOnScreen();
    // A dotted ring one pixel inside the sunken frame; the frame itself stays.
    EXPECT_EQ(LogicalPixel(framed, 1, 1), frame);
    EXPECT_EQ(LogicalPixel(framed, 2, 1), background);
    EXPECT_EQ(LogicalPixel(framed, 3, 1), frame);
    EXPECT_EQ(LogicalPixel(framed, 1, 2), background);
    EXPECT_EQ(LogicalPixel(framed, plot.width() - 2, plot.height() - 2), frame);
    EXPECT_EQ(LogicalPixel(framed, 0, 0), qRgb(0, 0, 0));
    // Inside the ring nothing changes.
    const QImage plain = PlotWithoutFocus();
    const QRect inside = DeviceRect(QRect(2, 2, plot.width() - 4, plot.height() - 4));
    EXPECT_EQ(framed.copy(inside), plain.copy(inside));

    const QImage printedFramed = Picture(RecordWindowPicture(*m_window));

    // Backtab takes the focus away; the frame goes with it.
    QTest::keyClick(m_window.get(), Qt::Key_Backtab);
    ASSERT_FALSE(plot.hasFocus());
    EXPECT_FALSE(plot.FocusFrameShown());
    EXPECT_EQ(PlotOnScreen(), plain);

    // Backtab back onto the plot frames it again; a click onto it does not.
    QTest::keyClick(m_window.get(), Qt::Key_Backtab);
    ASSERT_TRUE(plot.hasFocus());
    EXPECT_TRUE(plot.FocusFrameShown());
    m_window->KeepAwakeCheck().setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    ASSERT_TRUE(plot.hasFocus());
    EXPECT_FALSE(plot.FocusFrameShown());
    EXPECT_EQ(PlotOnScreen(), PlotWithoutFocus());
    // The page printed with the frame on the screen is the page printed without it.
    EXPECT_TRUE(Picture(RecordWindowPicture(*m_window)) == printedFramed);
}

TEST_F(WindowAccessibilityTest, StatusLightNamesTheLightsColourNotItsBlink)
{
    struct Step {
        std::optional<PowerStatusRecord> reading;
        const char* name;
    };
    const Step steps[] = {
        {std::nullopt, "Status light: grey, on external power, not charging"},  // before any reading
        {Reading(0, 0, 57), "Status light: yellow, running on battery"},
        {Reading(0, 0, 56), "Status light: yellow, running on battery"},  // the other blink image
        {std::nullopt, "Status light: yellow, running on battery"},       // a failed read keeps it
        {Reading(1, 8, 60), "Status light: green, charging"},
        {Reading(1, 255, 60), "Status light: red, battery status unknown"},
        {Reading(1, 1, 100), "Status light: grey, on external power, not charging"},
    };
    QAccessibleInterface* light = QAccessible::queryAccessibleInterface(&m_window->StatusLight());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->role(), QAccessible::Graphic);
    int blinkImages = 0;
    for (const Step& step : steps) {
        Tick(step.reading);
        blinkImages |= 1 << m_window->Monitor().LedImage();
        EXPECT_EQ(light->text(QAccessible::Name).toStdString(), step.name)
            << "LED image " << m_window->Monitor().LedImage();
    }
    EXPECT_EQ(blinkImages & 0x30, 0x30) << "both yellow images were shown";
}

TEST_P(WindowAccessibilityPixels, StatusLightIsSeenWithItsWindowAtTheLightsPlaceYetNeverPainted)
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window.get());
    QAccessibleInterface* light = QAccessible::queryAccessibleInterface(&m_window->StatusLight());
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->state().invisible) << "before its window is shown";

    PaintCounter lightPaints(m_window->StatusLight());
    ShowActive();
    QCoreApplication::processEvents();
    EXPECT_FALSE(light->state().invisible);
    EXPECT_GE(window->indexOfChild(light), 0) << "a child of the window for assistive technology";
    EXPECT_EQ(light->rect(), QRect(m_window->mapToGlobal(m_window->LedRect().topLeft()),
                                   QSize(LED_IMAGE_SIZE, LED_IMAGE_SIZE)));

    const QPoint centre = LedMiddle();
    for (int i = 0; i < 4; ++i) {
        Tick(Reading(0, 0, 57));
        QCoreApplication::processEvents();
        EXPECT_EQ(ScreenFrame(*m_window).pixelColor(centre), LED_CENTRE[m_window->LedImage()])
            << "the window shows the light of every tick";
    }
    EXPECT_EQ(lightPaints.paints, 0) << "and no paint pass goes to the widget standing for it";

    m_window->hide();
    EXPECT_TRUE(light->state().invisible) << "hidden with its window";
}

TEST_F(WindowAccessibilityTest, TheHiddenDefaultButtonIsNoAccessibleChild)
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window.get());
    ASSERT_NE(window, nullptr);
    QStringList roles;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(window->indexOfChild(child), i);
        EXPECT_NE(child->role(), QAccessible::Button) << child->text(QAccessible::Name).toStdString();
        EXPECT_NE(child->text(QAccessible::Name), "x");
        roles << QString::number(child->role());
    }
    EXPECT_TRUE(roles.contains(QString::number(QAccessible::CheckBox)));
    EXPECT_TRUE(roles.contains(QString::number(QAccessible::ProgressBar)));
    EXPECT_TRUE(roles.contains(QString::number(QAccessible::Chart)));
    EXPECT_TRUE(roles.contains(QString::number(QAccessible::Graphic)));
}

TEST_F(WindowAccessibilityTest, AStatusTextReadsAsWhatItShowsEvenEmptyAndItsCaptionLabelsIt)
{
    InstallAccessibility();
    QLabel* flag = m_window->Item(IDC_BATTERY_FLAG_TEXT);
    ASSERT_NE(flag, nullptr);
    QLabel* caption = nullptr;
    for (QLabel* label : m_window->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Battery Flag:")) {
            caption = label;
        }
    }
    ASSERT_NE(caption, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(flag);
    QAccessibleInterface* captionFace = QAccessible::queryAccessibleInterface(caption);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(captionFace, nullptr);

    const struct {
        std::uint8_t flag;
        const char* shown;
    } steps[] = {{1, "High "}, {0, ""}, {8, "Charging "}, {0, ""}};
    for (const auto& step : steps) {
        Tick(Reading(0, step.flag, 57));
        ASSERT_EQ(flag->text().toStdString(), step.shown);
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), step.shown) << "not its caption's words";
        EXPECT_EQ(face->role(), QAccessible::StaticText);
    }
    // The caption labels it, and names itself.
    const auto labels = face->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->object(), caption);
    const auto labelled = captionFace->relations(QAccessible::Labelled);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled.first().first->object(), flag);
    EXPECT_EQ(captionFace->text(QAccessible::Name), "Battery Flag:");
}

}  // namespace

}  // namespace voltrace
