// SPDX-License-Identifier: MIT
#include "linux/controls/bitmap_label.h"
#include "linux/controls/led_images.h"
#include "linux/controls/resource_images.h"
#include "tests/support/led_strip_pattern.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace voltrace {

namespace {

// Checks the built-in bitmaps, the LED discs cut from them and the application icon against
// expectations worked out apart from the code under test. These come from Qt's own reading of the
// XPM sources, the LED colour table reached through DiscColor and OnLedDisc, or plain geometry.
// The bitmap tests compare loaded images directly. The drawing tests paint into an image filled
// with a known colour, end the painter, then read the pixels back. Tests on denser targets map a
// device pixel's middle back to unscaled coordinates and set pixels near an edge apart, since
// smoothing makes their colour inexact.
const QRgb WHITE = qRgb(255, 255, 255);
const QRgb BLACK = qRgb(0, 0, 0);

// qRgb sets alpha to 255, so a pixel compared with this result must be opaque too, or have its
// alpha bits set first.
QRgb ToQRgb(LedRgb colour)
{
    return qRgb(colour.red, colour.green, colour.blue);
}

// Pixel (x, y) of image 'image' of the strip, white around the disc.
QRgb DiscColor(int image, int x, int y)
{
    return ToQRgb(LedPixel(image, x, y, {255, 255, 255}));
}

TEST(Bitmaps, EachIsTheImageQtsXpmReaderGivesForItsSource)
{
    const QStringList sources = QDir(QStringLiteral(VOLTRACE_IMAGE_DIR)).entryList({QStringLiteral("*.xpm")});
    // Without this a wrong image directory would give an empty list, and the loop below would pass
    // having compared nothing.
    ASSERT_FALSE(sources.isEmpty());
    for (const QString& source : sources) {
        QImageReader reader(QStringLiteral(VOLTRACE_IMAGE_DIR "/") + source, "xpm");
        // Holds the reader to the XPM format named above, so a source that is not valid XPM fails
        // here instead of being read as something else.
        reader.setAutoDetectImageFormat(false);
        const QImage expected = reader.read();
        ASSERT_FALSE(expected.isNull()) << source.toStdString();
        // Drops the four characters of ".xpm": "bitmap141.xpm" is looked up as "bitmap141".
        const QImage image = EmbeddedXpmImage(source.chopped(4).toStdString());
        EXPECT_EQ(image.format(), expected.format()) << source.toStdString();
        // pixel() gives colours already looked up in the table, so the loop below could not tell
        // two differently ordered tables apart. Format and table are therefore compared on their
        // own.
        EXPECT_EQ(image.colorTable(), expected.colorTable()) << source.toStdString();
        ASSERT_EQ(image.size(), expected.size()) << source.toStdString();
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y))
                    << source.toStdString() << " " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(EmbeddedXpmImage("icon128").isNull()) << "the scalable icon is no XPM";
    // Ties the numeric resource to its source name, so the checks made by name above also hold for
    // the strip that is loaded by id.
    EXPECT_EQ(LoadBitmapResource(IDB_LED_IMAGES), EmbeddedXpmImage("bitmap141"));
}

TEST(Bitmaps, LedStripMatchesTheTable)
{
    const QImage strip = LoadBitmapResource(IDB_LED_IMAGES);
    ASSERT_EQ(strip.size(), QSize(LED_STRIP_WIDTH, LED_IMAGE_SIZE));
    for (int y = 0; y < LED_IMAGE_SIZE; ++y) {
        for (int x = 0; x < LED_STRIP_WIDTH; ++x) {
            // The discs lie side by side, so the quotient picks the image and the remainder the
            // column in it: with images 10 wide, x = 23 is column 3 of image 2. Alpha is forced to
            // opaque here to compare colour alone; the next check covers alpha.
            ASSERT_EQ(strip.pixel(x, y) | 0xff000000u, DiscColor(x / LED_IMAGE_SIZE, x % LED_IMAGE_SIZE, y))
                << x << "," << y;
            ASSERT_EQ(qAlpha(strip.pixel(x, y)), 255);
        }
    }
}

TEST(Bitmaps, LedMaskIsBlackOnTheDisc)
{
    const QImage mask = LoadBitmapResource(IDB_LED_MASK);
    ASSERT_EQ(mask.size(), QSize(LED_STRIP_WIDTH, LED_IMAGE_SIZE));
    for (int y = 0; y < LED_IMAGE_SIZE; ++y) {
        for (int x = 0; x < LED_STRIP_WIDTH; ++x) {
            // The remainder repeats one disc shape along the strip: the mask has the same outline
            // for every image, whatever its colours.
            ASSERT_EQ(mask.pixel(x, y) | 0xff000000u, OnLedDisc(x % LED_IMAGE_SIZE, y) ? BLACK : WHITE)
                << x << "," << y;
        }
    }
}

TEST(Bitmaps, TickMarkAndLedPlaceholder)
{
    const QImage tick = LoadBitmapResource(135);
    ASSERT_EQ(tick.size(), QSize(3, 2));
    const QRgb green = qRgb(0, 255, 0);
    // Indexed as [y][x]: one green pixel in the middle of the top row above a full green row.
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
            // Same outline as the discs of the strip, but in one flat green without rim or shades.
            EXPECT_EQ(disc.pixel(x, y) | 0xff000000u, OnLedDisc(x, y) ? green : WHITE) << x << "," << y;
        }
    }
    // An id without a bitmap gives a null image, which callers can test for.
    EXPECT_TRUE(LoadBitmapResource(999).isNull());
}

TEST(LedImages, EightDiscsWithTransparentBackground)
{
    const CLedImages leds;
    for (int index = 0; index < LED_IMAGE_COUNT; ++index) {
        const QImage image = leds.Image(index);
        ASSERT_EQ(image.size(), QSize(LED_IMAGE_SIZE, LED_IMAGE_SIZE)) << index;
        for (int y = 0; y < LED_IMAGE_SIZE; ++y) {
            for (int x = 0; x < LED_IMAGE_SIZE; ++x) {
                const QRgb p = image.pixel(x, y);
                if (!OnLedDisc(x, y)) {
                    // Only alpha counts outside the disc, as the colour stored in a fully
                    // transparent pixel is not seen. On the disc the whole value is compared, so
                    // those pixels must be opaque.
                    ASSERT_EQ(qAlpha(p), 0) << index << ": " << x << "," << y;
                } else {
                    ASSERT_EQ(p, DiscColor(index, x, y)) << index << ": " << x << "," << y;
                }
            }
        }
    }
    // Valid indexes run from 0 to LED_IMAGE_COUNT - 1; the nearest values on both sides give a
    // null image.
    EXPECT_TRUE(leds.Image(LED_IMAGE_COUNT).isNull());
    EXPECT_TRUE(leds.Image(-1).isNull());
}

// A painter that scales what it draws onto pixels of their own (a printer, the window
// rendered into a larger image) gets each image pixel as a block of its colour.
TEST(LedImages, DrawnPixelForPixelAtAnyScaleOfThePainter)
{
    const CLedImages leds;
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        for (const bool smoothPainter : {false, true}) {
            // The ratios are whole numbers, so the cast loses nothing and the integer divisions
            // below map device pixels back exactly.
            const int scale = static_cast<int>(ratio);
            QImage target(QSize(20, 20) * scale, QImage::Format_RGB32);
            target.fill(qRgb(1, 2, 3));
            {
                // The inner block destroys the painter, which ends painting before the pixels are
                // read.
                QPainter painter(&target);
                painter.scale(ratio, ratio);
                // A painter that smooths scaled images elsewhere still gets sharp discs, and
                // keeps its own setting.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothPainter);
                leds.Draw(painter, QPoint(5, 7), 7);
                leds.Draw(painter, QPoint(0, 0), LED_IMAGE_COUNT);  // not an image: nothing
                EXPECT_EQ(painter.testRenderHint(QPainter::SmoothPixmapTransform), smoothPainter);
            }
            for (int y = 0; y < 20 * scale; ++y) {
                for (int x = 0; x < 20 * scale; ++x) {
                    // Undoes the painter's scale, then the position drawn at. At scale 3, device
                    // columns 15 to 17 all give 5 - 5 = 0, the disc's first column, while column
                    // 14 gives -1 and must keep the fill colour.
                    const int lx = x / scale - 5;
                    const int ly = y / scale - 7;
                    const bool onDisc =
                        lx >= 0 && lx < LED_IMAGE_SIZE && ly >= 0 && ly < LED_IMAGE_SIZE && OnLedDisc(lx, ly);
                    ASSERT_EQ(target.pixel(x, y), onDisc ? DiscColor(7, lx, ly) : qRgb(1, 2, 3))
                        << "ratio " << ratio << (smoothPainter ? " smooth" : "") << " device pixel " << x
                        << "," << y;
                }
            }
        }
    }
}

TEST(LedImages, DrawnOpaqueOntoTheBackgroundGivenCoveringTheirWholeSquareAtAnyScaleOfThePainter)
{
    const CLedImages leds;
    const QRgb stale = qRgb(1, 2, 3);  // what the square held before: must not show through
    // The second colour stands for a palette change between two paints.
    for (const QRgb background : {qRgb(240, 240, 240), qRgb(40, 60, 80)}) {
        for (const qreal ratio : {1.0, 2.0, 3.0}) {
            for (const bool smoothPainter : {false, true}) {
                const int scale = static_cast<int>(ratio);
                // This target has an alpha channel and the expected colours are opaque, so a pixel
                // left partly transparent fails the comparison as well.
                QImage target(QSize(20, 20) * scale, QImage::Format_ARGB32_Premultiplied);
                target.fill(stale);
                {
                    QPainter painter(&target);
                    painter.scale(ratio, ratio);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothPainter);
                    ASSERT_TRUE(leds.DrawOpaque(painter, QPoint(5, 7), 6, QBrush(QColor(background))));
                    EXPECT_EQ(painter.testRenderHint(QPainter::SmoothPixmapTransform), smoothPainter);
                }
                for (int y = 0; y < 20 * scale; ++y) {
                    for (int x = 0; x < 20 * scale; ++x) {
                        const int lx = x / scale - 5;
                        const int ly = y / scale - 7;
                        const bool inSquare =
                            lx >= 0 && lx < LED_IMAGE_SIZE && ly >= 0 && ly < LED_IMAGE_SIZE;
                        // Three zones: outside the square the old content stays, in its corners
                        // around the disc the given background replaces it, and on the disc the
                        // table's colour is expected.
                        const QRgb expected = !inSquare            ? stale
                                              : !OnLedDisc(lx, ly) ? background
                                                                   : DiscColor(6, lx, ly);
                        ASSERT_EQ(target.pixel(x, y), expected)
                            << "background " << QColor(background).name().toStdString() << " ratio " << ratio
                            << (smoothPainter ? " smooth" : "") << " device pixel " << x << "," << y;
                    }
                }
            }
        }
    }

    // What cannot be laid into one opaque square is left to the caller: nothing is drawn.
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(stale);
    QPainter painter(&target);
    // The three refusals are an index past the last image, a patterned brush and a
    // half-transparent colour. Each must return false and leave the target as it was.
    EXPECT_FALSE(leds.DrawOpaque(painter, QPoint(0, 0), LED_IMAGE_COUNT, QBrush(Qt::white)));
    EXPECT_FALSE(leds.DrawOpaque(painter, QPoint(0, 0), 6, QBrush(Qt::white, Qt::Dense4Pattern)));
    EXPECT_FALSE(leds.DrawOpaque(painter, QPoint(0, 0), 6, QBrush(QColor(255, 255, 255, 128))));
    // Painter and target share this scope, so painting is ended by hand before the pixels are
    // read.
    painter.end();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(target.pixel(x, y), stale) << x << "," << y;
        }
    }
}

TEST(ScalableSources, SampledInTheMiddleOfEachPixelTheyGiveTheirBitmaps)
{
    // Rendered at twenty device pixels a pixel, away from every edge's smoothing.
    constexpr int fine = 20;
    const QImage mask = LoadBitmapResource(IDB_LED_MASK);
    for (const int id : {IDB_LED_IMAGES, IDB_TICK_MARK}) {
        const QImage bitmap = LoadBitmapResource(id);
        const QImage dense = BitmapForDensity(id, fine);
        ASSERT_EQ(dense.size(), bitmap.size() * fine) << id;
        EXPECT_EQ(dense.devicePixelRatio(), fine);
        // A density at which the bitmap's size is no whole number of pixels: rendered at a
        // whole multiple of it, in the bitmap's proportions and logical size.
        const QImage odd = BitmapForDensity(id, 1.5);
        // The logical size is the pixel size divided by the image's pixel ratio. The tick mark, 3
        // by 2, would need 4.5 by 3 pixels at 1.5, which no image can have, so the logical size is
        // what must match.
        EXPECT_EQ(odd.deviceIndependentSize(), QSizeF(bitmap.size())) << id;
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                // The middle of the block that stands for one bitmap pixel: for x = 2 the block
                // spans columns 40 to 59 and column 50 is read.
                const QRgb sampled = dense.pixel(fine * x + fine / 2, fine * y + fine / 2);
                // A light mask pixel lies off the disc. There the scalable LED source is
                // transparent while the strip holds opaque white, so the two cannot be compared by
                // colour. The tick mark's white is drawn and goes through the other branch.
                if (id == IDB_LED_IMAGES && qGray(mask.pixel(x, y)) >= 128) {
                    ASSERT_EQ(qAlpha(sampled), 0) << id << ": " << x << "," << y;
                } else {
                    ASSERT_EQ(sampled, bitmap.pixel(x, y) | 0xff000000u) << id << ": " << x << "," << y;
                }
            }
        }
    }
    // At a density of one, and for a bitmap without a scalable source, the bitmap itself.
    EXPECT_EQ(BitmapForDensity(IDB_LED_IMAGES, 1.0), LoadBitmapResource(IDB_LED_IMAGES));
    EXPECT_EQ(BitmapForDensity(143, 2.0), LoadBitmapResource(143));
}

// Compares all 32 bits, alpha included, so the colour passed in must carry the alpha that the
// image reports.
int CountOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == colour;
        }
    }
    return count;
}

// The light's disc as its scalable source draws it: circles about the square's middle,
// each over the one before, from the rim in.
struct Ring {
    // In unscaled image pixels, measured from the middle of the square.
    double radius;
    char shade;
};
// The order matters to ExpectSmoothDisc, where a later, smaller circle overrides the colour set by
// a larger one.
constexpr Ring RINGS[] = {{4.65, 'R'}, {3.7, 'a'}, {2.75, 'b'}, {1.15, 'c'}};

// Checks a disc drawn at a density: every device pixel whose middle lies more than one
// device pixel from every circle's edge has exactly the colour of the circle it lies in
// (or the background), and the edges are smoothed: some pixels have colours of neither.
void ExpectSmoothDisc(const QImage& target, QPoint topLeft, qreal density, int index, QRgb background,
                      const char* what)
{
    const LedShades& shades = LED_SHADES[index];
    // The colours an unsmoothed disc could show; anything else near an edge counts as blended.
    QList<QRgb> palette{background, ToQRgb(LED_RIM), ToQRgb(shades.a), ToQRgb(shades.b), ToQRgb(shades.c)};
    int blended = 0;
    int exact = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            // Takes the device pixel's middle to unscaled units, relative to the disc's centre 5
            // pixels in from the corner. At density 2 with the corner at 4, column 18 gives 18.5 /
            // 2 - 4 - 5 = 0.25.
            const double lx = (x + 0.5) / density - topLeft.x() - 5.0;
            const double ly = (y + 0.5) / density - topLeft.y() - 5.0;
            const double distance = std::hypot(lx, ly);
            bool nearEdge = false;
            QRgb expected = background;
            for (const Ring& ring : RINGS) {
                // One device pixel is 1 / density in these units, so at density 2 a band of 0.5 on
                // both sides of a circle is left out of the exact comparison.
                nearEdge = nearEdge || std::abs(distance - ring.radius) <= 1.0 / density;
                // No early exit, so the smallest circle that holds the pixel wins: a distance of
                // 2.0 is within 4.65, 3.7 and 2.75 but not 1.15, and ends as shade 'b'.
                if (distance < ring.radius) {
                    expected = ring.shade == 'R'   ? ToQRgb(LED_RIM)
                               : ring.shade == 'a' ? ToQRgb(shades.a)
                               : ring.shade == 'b' ? ToQRgb(shades.b)
                                                   : ToQRgb(shades.c);
                }
            }
            const QRgb seen = target.pixel(x, y);
            if (!nearEdge) {
                // A failed ASSERT returns from this helper alone; the calling test carries on with
                // its next check.
                ASSERT_EQ(seen, expected) << what << " density " << density << " image " << index
                                          << " device pixel " << x << "," << y;
                ++exact;
            } else {
                blended += !palette.contains(seen);
            }
        }
    }
    // Keeps the exact comparison meaningful: if the edge bands took in half of the target or more,
    // little would have been checked. The next line asks for more than 18 blended pixels at
    // density 1.5 and more than 24 at 2.
    EXPECT_GT(exact, target.width() * target.height() / 2) << what;
    EXPECT_GT(blended, 12 * density) << what << " density " << density << ": the edges are not smoothed";
}

TEST(LedImages, OnADenserScreenTheDiscsAreDrawnSmoothInTheirColours)
{
    const CLedImages leds;
    const QPoint topLeft(4, 6);  // on whole device pixels at both densities
    for (const qreal density : {1.5, 2.0}) {
        for (const int index : {0, 3, 4, 7}) {
            const QSize device = QSize(20, 20) * density;
            const QRgb background = qRgb(40, 60, 80);
            QImage target(device, QImage::Format_RGB32);
            // Makes painters on this image work in logical coordinates, while pixel() and width()
            // still count device pixels.
            target.setDevicePixelRatio(density);
            target.fill(background);
            {
                QPainter painter(&target);
                leds.Draw(painter, topLeft, index);
            }
            ExpectSmoothDisc(target, topLeft, density, index, background, "drawn");

            // Laid onto the window's background: the same disc, its square covered and
            // nothing drawn outside it.
            QImage opaque(device, QImage::Format_RGB32);
            opaque.setDevicePixelRatio(density);
            opaque.fill(qRgb(1, 2, 3));
            {
                QPainter painter(&opaque);
                ASSERT_TRUE(leds.DrawOpaque(painter, topLeft, index, QBrush(QColor(background))));
            }
            const QRect square(topLeft * density, QSize(LED_IMAGE_SIZE, LED_IMAGE_SIZE) * density);
            // The fill colour must survive on exactly the area outside the square. With images 10
            // wide at density 1.5 that is 900 - 225 = 675 pixels.
            EXPECT_EQ(CountOf(opaque, qRgb(1, 2, 3)),
                      device.width() * device.height() - square.width() * square.height());
            const QImage inside = opaque.copy(square);
            const QImage drawnInside = target.copy(square);
            // Laying the disc onto a background must match drawing it over a target already filled
            // with that colour, smoothed edges included.
            EXPECT_EQ(inside, drawnInside) << "density " << density << " image " << index;
        }
    }
}

// Run once as it comes and once each on screens scaled by 1.5 and 2 (see CMakeLists.txt).
TEST(BitmapLabel, OnADenserScreenTheTickMarkIsDrawnFromItsScalableSource)
{
    QWidget window;
    window.resize(20, 20);
    CBitmapLabel label(135, &window);
    const QImage bitmap = LoadBitmapResource(135);
    label.setPixmap(QPixmap::fromImage(bitmap));
    label.setGeometry(4, 6, 3, 2);
    window.show();
    // The density is read after the window is on a screen, as it depends on which screen that is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const qreal density = label.devicePixelRatioF();
    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Rounded to whole pixels: at density 1.5 the width of 4.5 becomes 5.
    ASSERT_EQ(image.size(), (QSizeF(3, 2) * density).toSize());
    if (density == 1.0) {
        EXPECT_EQ(image, bitmap.convertToFormat(QImage::Format_RGB32)) << "pixel for pixel";
        return;
    }
    // The wedge from the top middle down to the bottom corners: green inside, white
    // outside, smoothed along its two slopes.
    const QRgb green = qRgb(0, 255, 0);
    int blended = 0;
    int checked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double u = (x + 0.5) / density;
            const double v = (y + 0.5) / density;
            // Signed distance to the nearest side of the triangle (1.5, 0), (0, 2), (3, 2),
            // positive inside. The terms are the left slope, the right slope and the base; 2.5 is
            // the length of a slope's normal (2, 1.5). The point (1.5, 1) gives 0.6, 0.6 and 1, so
            // 0.6 inside.
            const double inside =
                std::min({(1.5 * (v - 2.0) + 2.0 * u) / 2.5, (1.5 * v - 2.0 * (u - 1.5)) / 2.5, 2.0 - v});
            const QRgb seen = image.pixel(x, y);
            if (std::abs(inside) > 1.0 / density) {
                ASSERT_EQ(seen, inside > 0 ? green : WHITE)
                    << "density " << density << " pixel " << x << "," << y;
                ++checked;
            } else {
                blended += seen != green && seen != WHITE;
            }
        }
    }
    // The mark is so small that the edge band could take in all of its pixels, and the exact
    // comparison would then pass without having run.
    EXPECT_GT(checked, 0);
    EXPECT_GT(blended, 0) << "density " << density << ": the slopes are not smoothed";
}

TEST(Icon, BatteryCellInThreeSizes)
{
    const QIcon icon = VoltraceIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        const QImage file(QStringLiteral(VOLTRACE_IMAGE_DIR "/icon128-%1.xpm").arg(size));
        // Both sides are converted to one format first, because images in different formats do not
        // compare equal even when they look the same.
        EXPECT_EQ(image, file.convertToFormat(QImage::Format_ARGB32)) << "the hand-sized image at " << size;
    }
    for (const int size : {16, 32, 64, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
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
                // Partly transparent pixels, such as smoothed outlines, count for neither colour.
                if (c.alpha() < 255) {
                    continue;
                }
                green += c.green() > 120 && c.red() < 130 && c.blue() < 130;
                yellow += c.red() > 180 && c.green() > 180 && c.blue() < 80;
            }
        }
        // The limits grow with the area so that one rule fits all four sizes: at 16 there must be
        // more than 51 green and more than 4 yellow pixels.
        EXPECT_GT(green, size * size / 5) << size;
        EXPECT_GT(yellow, size * size / 60) << size;
    }
}

}  // namespace

}  // namespace voltrace
