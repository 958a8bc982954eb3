// SPDX-License-Identifier: MIT
#include "linux/controls/led_images.h"
#include "linux/controls/resource_images.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>

namespace voltrace {

namespace {

// The status light's disc: R rim, a outer, b middle and c centre shade, blank background.
constexpr std::array<const char*, 10> DISC = {
    "    RR    ", "  RRaaRR  ", " RaabbaaR ", " RabbbbaR ", "RabbccbbaR",
    "RabbccbbaR", " RabbbbaR ", " RaabbaaR ", "  RRaaRR  ", "    RR    ",
};

// One image's colours for the letters a, b and c of DISC. The rim is not here because DiscColor
// gives R the same grey in each image.
struct Shades {
    QRgb a, b, c;
};

// Indexed by image number, which is also the position in the 80 pixel strip. Images 0 and 1 are
// the same flat grey. In the pairs 4/5 and 6/7 the second image is one step lighter: its a and b
// are the first one's b and c.
const Shades LED_SHADES[8] = {
    {qRgb(192, 192, 192), qRgb(192, 192, 192), qRgb(192, 192, 192)},
    {qRgb(192, 192, 192), qRgb(192, 192, 192), qRgb(192, 192, 192)},
    {qRgb(139, 46, 46), qRgb(163, 54, 54), qRgb(192, 64, 64)},
    {qRgb(192, 64, 64), qRgb(201, 95, 95), qRgb(226, 95, 95)},
    {qRgb(202, 202, 0), qRgb(224, 224, 0), qRgb(255, 255, 128)},
    {qRgb(224, 224, 0), qRgb(255, 255, 128), qRgb(255, 255, 166)},
    {qRgb(0, 204, 0), qRgb(0, 224, 0), qRgb(0, 255, 0)},
    {qRgb(0, 224, 0), qRgb(0, 255, 0), qRgb(111, 255, 111)},
};

// qRgb sets alpha to 255, so pixels compared with these constants must be opaque or have their
// alpha bits forced on first.
const QRgb WHITE = qRgb(255, 255, 255);
const QRgb BLACK = qRgb(0, 0, 0);

// Looks up the letter at row y, column x and turns it into the image's colour. Nothing is range
// checked: image must be 0 to 7, x and y 0 to 9. DiscColor(6, 4, 4) reads 'c' in "RabbccbbaR" and
// gives (0, 255, 0). A blank gives WHITE, so tests that expect another background must look at
// DISC first.
QRgb DiscColor(int image, int x, int y)
{
    switch (DISC[y][x]) {
    case 'R': return qRgb(128, 128, 128);
    case 'a': return LED_SHADES[image].a;
    case 'b': return LED_SHADES[image].b;
    case 'c': return LED_SHADES[image].c;
    default: return WHITE;
    }
}

TEST(Bitmaps, EachIsTheImageQtsXpmReaderGivesForItsSource)
{
    // The directory is listed at run time, so an added source is covered without touching the
    // test.
    const QStringList sources = QDir(QStringLiteral(VOLTRACE_IMAGE_DIR)).entryList({QStringLiteral("*.xpm")});
    // With no sources the loop would run zero times and the test would pass without comparing
    // anything.
    ASSERT_FALSE(sources.isEmpty());
    for (const QString& source : sources) {
        QImageReader reader(QStringLiteral(VOLTRACE_IMAGE_DIR "/") + source, "xpm");
        // Holds the reader to the format named in its constructor instead of letting it choose one
        // from the content.
        reader.setAutoDetectImageFormat(false);
        const QImage expected = reader.read();
        ASSERT_FALSE(expected.isNull()) << source.toStdString();
        // Cutting four characters drops ".xpm": "bitmap141.xpm" is looked up as "bitmap141".
        const QImage image = EmbeddedXpmImage(source.chopped(4).toStdString());
        EXPECT_EQ(image.format(), expected.format()) << source.toStdString();
        // pixel() already resolves colours through the table, so a reordered table with matching
        // indices would pass the pixel loop; only this comparison notices it.
        EXPECT_EQ(image.colorTable(), expected.colorTable()) << source.toStdString();
        // Must stop the test on a mismatch, because the loops below use the expected image's
        // bounds to read the other one.
        ASSERT_EQ(image.size(), expected.size()) << source.toStdString();
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y))
                    << source.toStdString() << " " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(EmbeddedXpmImage("icon128").isNull()) << "the scalable icon is no XPM";
    EXPECT_EQ(LoadBitmapResource(141), EmbeddedXpmImage("bitmap141"));
}

TEST(Bitmaps, LedStripMatchesTheTable)
{
    const QImage strip = LoadBitmapResource(141);
    // Eight images of 10 by 10 pixels side by side.
    ASSERT_EQ(strip.size(), QSize(80, 10));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 80; ++x) {
            // x / 10 picks the image and x % 10 the column in it: x = 47 is column 7 of image 4.
            // Forcing the alpha bits on makes this a comparison of colour alone; the next line
            // checks alpha by itself.
            ASSERT_EQ(strip.pixel(x, y) | 0xff000000u, DiscColor(x / 10, x % 10, y)) << x << "," << y;
            ASSERT_EQ(qAlpha(strip.pixel(x, y)), 255);
        }
    }
}

TEST(Bitmaps, LedMaskIsBlackOnTheDisc)
{
    const QImage mask = LoadBitmapResource(142);
    ASSERT_EQ(mask.size(), QSize(80, 10));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 80; ++x) {
            // The rim counts as part of the disc here, and the same outline repeats for each of
            // the eight images.
            ASSERT_EQ(mask.pixel(x, y) | 0xff000000u, DISC[y][x % 10] == ' ' ? WHITE : BLACK)
                << x << "," << y;
        }
    }
}

TEST(Bitmaps, TickMarkAndLedPlaceholder)
{
    const QImage tick = LoadBitmapResource(135);
    ASSERT_EQ(tick.size(), QSize(3, 2));
    const QRgb green = qRgb(0, 255, 0);
    // Indexed by row, then column: a single green pixel above a full green row.
    const QRgb expected[2][3] = {{WHITE, green, WHITE}, {green, green, green}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(tick.pixel(x, y) | 0xff000000u, expected[y][x]) << x << "," << y;
        }
    }
    const QImage disc = LoadBitmapResource(133);
    ASSERT_EQ(disc.size(), QSize(10, 10));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // The placeholder has the outline of the status light but no shading: rim and all
            // three shades are plain green.
            EXPECT_EQ(disc.pixel(x, y) | 0xff000000u, DISC[y][x] == ' ' ? WHITE : green) << x << "," << y;
        }
    }
    EXPECT_TRUE(LoadBitmapResource(999).isNull());
}

TEST(LedImages, EightDiscsWithTransparentBackground)
{
    const CLedImages leds;
    for (int index = 0; index < 8; ++index) {
        const QImage image = leds.Image(index);
        ASSERT_EQ(image.size(), QSize(10, 10)) << index;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Taken without forcing alpha, so on the disc the comparison also demands full
                // opacity. In the background only alpha is checked; the colour stored under a
                // transparent pixel does not matter.
                const QRgb p = image.pixel(x, y);
                if (DISC[y][x] == ' ') {
                    ASSERT_EQ(qAlpha(p), 0) << index << ": " << x << "," << y;
                } else {
                    ASSERT_EQ(p, DiscColor(index, x, y)) << index << ": " << x << "," << y;
                }
            }
        }
    }
    // The nearest indexes outside 0 to 7 on either side give a null image.
    EXPECT_TRUE(leds.Image(8).isNull());
    EXPECT_TRUE(leds.Image(-1).isNull());
}

TEST(LedImages, DrawnPixelForPixelAtAnyRatio)
{
    const CLedImages leds;
    for (const qreal ratio : {1.0, 2.0, 3.0})
        for (const bool smoothPainter : {false, true}) {
            // The ratios are whole numbers, so the cast is exact and one logical pixel covers a
            // block of scale by scale device pixels.
            const int scale = static_cast<int>(ratio);
            QImage target(QSize(20, 20) * scale, QImage::Format_RGB32);
            target.setDevicePixelRatio(ratio);
            // A colour that no disc uses, so an untouched pixel cannot pass for a drawn one.
            target.fill(qRgb(1, 2, 3));
            {
                // The inner block ends the painter before the target's pixels are read.
                QPainter painter(&target);
                // A painter that smooths scaled images elsewhere still gets sharp discs, and
                // keeps its own setting.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothPainter);
                leds.Draw(painter, QPoint(5, 7), 7);
                leds.Draw(painter, QPoint(0, 0), 8);  // not an image: nothing
                EXPECT_EQ(painter.testRenderHint(QPainter::SmoothPixmapTransform), smoothPainter);
            }
            for (int y = 0; y < 20 * scale; ++y) {
                for (int x = 0; x < 20 * scale; ++x) {
                    // Dividing before subtracting keeps pixels left of the disc negative. At ratio
                    // 2, x = 9 gives 4 - 5 = -1, outside; (9 - 10) / 2 would round to 0 and count
                    // as the first column.
                    const int lx = x / scale - 5;
                    const int ly = y / scale - 7;
                    const bool onDisc = lx >= 0 && lx < 10 && ly >= 0 && ly < 10 && DISC[ly][lx] != ' ';
                    ASSERT_EQ(target.pixel(x, y), onDisc ? DiscColor(7, lx, ly) : qRgb(1, 2, 3))
                        << "ratio " << ratio << (smoothPainter ? " smooth" : "") << " device pixel " << x
                        << "," << y;
                }
            }
        }
}

TEST(LedImages, DrawnOpaqueOntoTheBackgroundGivenCoveringTheirWholeSquare)
{
    const CLedImages leds;
    const QRgb stale = qRgb(1, 2, 3);  // what the square held before: must not show through
    // The second colour stands for a palette change between two paints.
    for (const QRgb background : {qRgb(240, 240, 240), qRgb(40, 60, 80)})
        for (const qreal ratio : {1.0, 2.0, 3.0})
            for (const bool smoothPainter : {false, true}) {
                const int scale = static_cast<int>(ratio);
                // This format keeps alpha, so the comparison below also catches a square left
                // partly transparent.
                QImage target(QSize(20, 20) * scale, QImage::Format_ARGB32_Premultiplied);
                target.setDevicePixelRatio(ratio);
                target.fill(stale);
                {
                    QPainter painter(&target);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothPainter);
                    ASSERT_TRUE(leds.DrawOpaque(painter, QPoint(5, 7), 6, QBrush(QColor(background))));
                    EXPECT_EQ(painter.testRenderHint(QPainter::SmoothPixmapTransform), smoothPainter);
                }
                for (int y = 0; y < 20 * scale; ++y) {
                    for (int x = 0; x < 20 * scale; ++x) {
                        const int lx = x / scale - 5;
                        const int ly = y / scale - 7;
                        const bool inSquare = lx >= 0 && lx < 10 && ly >= 0 && ly < 10;
                        // Three zones: outside the square the old colour stays, blanks of DISC
                        // take the brush colour, and the rest is the shaded disc.
                        const QRgb expected = !inSquare             ? stale
                                              : DISC[ly][lx] == ' ' ? background
                                                                    : DiscColor(6, lx, ly);
                        ASSERT_EQ(target.pixel(x, y), expected)
                            << "background " << QColor(background).name().toStdString() << " ratio " << ratio
                            << (smoothPainter ? " smooth" : "") << " device pixel " << x << "," << y;
                    }
                }
            }

    // What cannot be laid into one opaque square is left to the caller: nothing is drawn.
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(stale);
    QPainter painter(&target);
    // The three refusals are an index past the last image, a patterned brush and a half
    // transparent colour.
    EXPECT_FALSE(leds.DrawOpaque(painter, QPoint(0, 0), 8, QBrush(Qt::white)));
    EXPECT_FALSE(leds.DrawOpaque(painter, QPoint(0, 0), 6, QBrush(Qt::white, Qt::Dense4Pattern)));
    EXPECT_FALSE(leds.DrawOpaque(painter, QPoint(0, 0), 6, QBrush(QColor(255, 255, 255, 128))));
    painter.end();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(target.pixel(x, y), stale) << x << "," << y;
        }
    }
}

TEST(Icon, BatteryCellInThreeSizes)
{
    const QIcon icon = VoltraceIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        // Size 16 reads icon128-16.xpm.
        const QImage file(QStringLiteral(VOLTRACE_IMAGE_DIR "/icon128-%1.xpm").arg(size));
        EXPECT_EQ(image, file.convertToFormat(QImage::Format_ARGB32)) << "the hand-sized image at " << size;
    }
    for (const int size : {16, 32, 64, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        // QIcon may return a pixmap smaller than asked for, and the corner and pixel reads below
        // rely on the full size.
        ASSERT_EQ(image.size(), QSize(size, size));
        // Transparent corners; a green cell and a yellow mark in the middle.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << size;
        }
        int green = 0;
        int yellow = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                // Blended edge pixels count for neither colour.
                if (c.alpha() < 255) {
                    continue;
                }
                // Each comparison adds 0 or 1. No pixel counts twice, since green needs red below
                // 130 and yellow needs it above 180.
                green += c.green() > 120 && c.red() < 130 && c.blue() < 130;
                yellow += c.red() > 180 && c.green() > 180 && c.blue() < 80;
            }
        }
        // At size 16 the integer divisions give 51 and 4, so at least 52 green and 5 yellow pixels
        // are needed.
        EXPECT_GT(green, size * size / 5) << size;
        EXPECT_GT(yellow, size * size / 60) << size;
    }
}

}  // namespace

}  // namespace voltrace
