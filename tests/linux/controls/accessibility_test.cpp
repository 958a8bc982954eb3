// SPDX-License-Identifier: MIT
// What assistive technology is told about the gauge and the status light. (Offscreen,
// Qt's accessibility stays inactive, so the change notifications are checked over AT-SPI
// by the program tests.)
#include "linux/controls/accessibility.h"
#include "linux/controls/gauge_ctrl.h"
#include "linux/controls/status_light.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace voltrace {

namespace {

// Reads the role, name, value and description that each control offers through its
// QAccessibleInterface, and changes the control in between. The fixture installs the custom
// interfaces before a test creates its control, so that the query finds them. A test keeps one
// interface pointer across the changes, so the strings have to be worked out from the control's
// present state when asked for.
class ControlAccessibility : public ::testing::Test {
protected:
    // This runs before every test of the fixture, so the installation has to bear being repeated
    // in one process.
    void SetUp() override { InstallAccessibleControls(); }
};

TEST_F(ControlAccessibility, GaugeIsAProgressBarNamedWithTheChargeItShowsAndOffersNoAction)
{
    CGaugeCtrl gauge;
    gauge.SetRange32(0, 100);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&gauge);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ProgressBar);

    gauge.SetPos(57);
    EXPECT_EQ(face->text(QAccessible::Name), "Battery charge 57%");
    EXPECT_EQ(face->text(QAccessible::Value), "57%");
    gauge.SetPos(250);  // kept inside the range, as the bar is drawn
    EXPECT_EQ(face->text(QAccessible::Name), "Battery charge 100%");
    EXPECT_EQ(face->text(QAccessible::Value), "100%");

    // Nothing a user could do to it: no action, and no value interface, for which Qt's
    // bridge would offer Increase and Decrease.
    EXPECT_EQ(face->valueInterface(), nullptr);
    QAccessibleActionInterface* actions = face->actionInterface();
    EXPECT_TRUE(actions == nullptr || actions->actionNames().isEmpty())
        << actions->actionNames().join(QStringLiteral(", ")).toStdString();
}

TEST_F(ControlAccessibility, GaugeDescribesItsColourAndWhatItMeans)
{
    CGaugeCtrl gauge;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&gauge);
    ASSERT_NE(face, nullptr);
    // Blue at construction, and between low and high, where the battery reports no level.
    EXPECT_EQ(face->text(QAccessible::Description), "Blue: charge neither high nor low");
    const struct {
        int state;
        const char* description;
    } cases[] = {{4, "Green: battery high"},
                 {1, "Red: battery critical"},
                 {2, "Yellow: battery low"},
                 {0, "Grey: battery status unknown or no battery"},
                 {-1, "Grey: battery status unknown or no battery"},
                 {3, "Blue: charge neither high nor low"}};
    for (const auto& c : cases) {
        gauge.SetColorState(c.state);
        EXPECT_EQ(face->text(QAccessible::Description).toStdString(), c.description) << c.state;
    }
}

TEST_F(ControlAccessibility, StatusLightIsAnImageNamedByItsColour)
{
    CStatusLight light;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&light);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Graphic);
    EXPECT_EQ(face->text(QAccessible::Name), "Status light: grey, on external power, not charging");
    // The name gives the present colour, while the description is a legend for all four.
    EXPECT_EQ(face->text(QAccessible::Description),
              "Grey: on external power, not charging; red: battery status unknown; yellow: running on "
              "battery; green: charging");
    // The light only displays something. The Tab bit is also part of the strong and wheel
    // policies, so this rules those out too, and mouse events go to whatever lies beneath.
    EXPECT_FALSE(light.focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(light.testAttribute(Qt::WA_TransparentForMouseEvents));

    // The light starts grey, so base 0 stands at the end, where grey has to be reached from
    // another colour.
    const struct {
        int ledBase;
        const char* name;
    } steps[] = {{4, "Status light: yellow, running on battery"},
                 {6, "Status light: green, charging"},
                 {2, "Status light: red, battery status unknown"},
                 {0, "Status light: grey, on external power, not charging"}};
    for (const auto& step : steps) {
        light.SetLedBase(step.ledBase);
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), step.name);
    }
}

}  // namespace

}  // namespace voltrace
