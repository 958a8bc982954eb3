// SPDX-License-Identifier: MIT
#include "linux/window/deferred_icon_style.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace voltrace {

namespace {

// Qt's image format plugins mapped into this process.
int LoadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read /proc/self/maps";
        return -1;
    }
    int plugins = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        plugins += line.contains("/imageformats/") && line.contains(" r-xp ") ? 1 : 0;
    }
    return plugins;
}

// Run in a process of its own, as ctest runs each test: nothing before it read an image.
TEST(DeferredIconStyle, AMenuBarIsMadeWithoutReadingItsArrowsWhichDrawAsTheStylesOwn)
{
    const auto* style = qobject_cast<const CDeferredIconStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr) << "the program sets the style as it starts";
    ASSERT_EQ(LoadedImagePlugins(), 0);

    QWidget window;
    QMenuBar bar(&window);
    bar.addMenu(QStringLiteral("&Window"));
    EXPECT_EQ(LoadedImagePlugins(), 0) << "making the menu bar read its overflow arrow";

    auto* arrow = bar.findChild<QToolButton*>();
    ASSERT_NE(arrow, nullptr);
    ASSERT_FALSE(arrow->icon().isNull());
    const QImage drawn = arrow->icon().pixmap(16).toImage();
    const QImage own =
        style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage();
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(drawn, own);
    // The plugins are there to be loaded: reading the arrow by its contents loads them.
    EXPECT_GT(LoadedImagePlugins(), 0);
}

TEST(DeferredIconStyle, OtherIconsComeFromTheStyleUnchanged)
{
    const auto* style = qobject_cast<const CDeferredIconStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    for (const QStyle::StandardPixmap which : {QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(which);
        const QIcon icon = style->standardIcon(which);
        const QIcon own = style->baseStyle()->standardIcon(which);
        ASSERT_EQ(icon.isNull(), own.isNull());
        EXPECT_EQ(icon.pixmap(32).toImage(), own.pixmap(32).toImage());
    }
}

}  // namespace

}  // namespace voltrace
