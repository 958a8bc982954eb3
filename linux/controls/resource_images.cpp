// SPDX-License-Identifier: MIT
#include "linux/controls/resource_images.h"

#include "linux/controls/embedded_images.h"

#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QString>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

// The scalable icon is compiled into the controls library; referring to its initialiser
// keeps the linker from dropping it from a static link. Qt's macro must stand outside
// any namespace.
static void EnsureImageResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(voltrace_images);
        return true;
    }();
    (void)registered;
}

namespace voltrace {

namespace {

const QString ICON_SVG = QStringLiteral(":/images/icon128.svg");
constexpr int LARGEST_HAND_SIZED_ICON = 32;

// Reads an image in the format its name says. A reader left to guess the format first
// loads every image plugin there is (JPEG, GIF, ICO, SVG) to ask each whether it knows
// the name, and keeps them loaded.
QImage ReadImage(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Icon 128: the hand-sized 16 and 32 pixel images for the sizes they serve, and the
// scalable cell, made only when a larger size is asked for. The window and the tray
// use the small sizes, so the SVG renderer and its 256 by 256 image stay out of an
// idle program.
class CVoltraceIconEngine final : public QIconEngine {
public:
    CVoltraceIconEngine()
    {
        for (const int size : {16, LARGEST_HAND_SIZED_ICON}) {
            m_small.addPixmap(QPixmap::fromImage(EmbeddedXpmImage("icon128-" + std::to_string(size))));
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        IconFor(rect.size()).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return IconFor(size).pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return IconFor(size).actualSize(size, mode, state);
    }
    // The sizes that cost nothing to give, which are the ones the window manager is
    // handed; any other size is still drawn on request.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_small.availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("voltrace-icon"); }
    QIconEngine* clone() const override { return new CVoltraceIconEngine(*this); }

private:
    const QIcon& IconFor(const QSize& size)
    {
        if (size.width() <= LARGEST_HAND_SIZED_ICON && size.height() <= LARGEST_HAND_SIZED_ICON) {
            return m_small;
        }
        if (m_large.isNull()) {
            EnsureImageResources();
            m_large.addPixmap(QPixmap::fromImage(ReadImage(ICON_SVG, "svg")));
        }
        return m_large;
    }

    QIcon m_small;
    QIcon m_large;
};

}  // namespace

QImage EmbeddedXpmImage(std::string_view name)
{
    const EmbeddedImage* embedded = FindEmbeddedImage(name);
    if (embedded == nullptr) {
        return {};
    }
    // Over the program's own data; a change to the image copies it first.
    QImage image(embedded->bits, embedded->width, embedded->height, embedded->bytesPerLine,
                 static_cast<QImage::Format>(embedded->format));
    if (embedded->colorCount > 0) {
        image.setColorTable(QList<QRgb>(embedded->colors, embedded->colors + embedded->colorCount));
    }
    return image;
}

QImage LoadBitmapResource(int id)
{
    return EmbeddedXpmImage("bitmap" + std::to_string(id));
}

QImage BitmapForDensity(int id, qreal density)
{
    const QImage bitmap = LoadBitmapResource(id);
    if (!(density > 1.0) || bitmap.isNull()) {
        return bitmap;
    }
    // Made once for each bitmap and density, as the screen asks for them.
    static std::map<std::pair<int, qreal>, QImage> rendered;
    const auto key = std::make_pair(id, density);
    if (const auto found = rendered.find(key); found != rendered.end()) {
        return found->second;
    }
    EnsureImageResources();
    const QString path = QStringLiteral(":/images/bitmap%1.svg").arg(id);
    // Rendered at the density, or at the first whole multiple of it at which the image's
    // size is a whole number of pixels: the renderer stretches to the size it is given,
    // and the image must keep the bitmap's proportions.
    qreal scale = density;
    for (int multiple = 1; multiple <= 8; ++multiple) {
        const qreal candidate = density * multiple;
        const qreal width = bitmap.width() * candidate;
        const qreal height = bitmap.height() * candidate;
        if (std::abs(width - std::round(width)) < 1e-6 && std::abs(height - std::round(height)) < 1e-6) {
            scale = candidate;
            break;
        }
    }
    const QSize device(static_cast<int>(std::lround(bitmap.width() * scale)),
                       static_cast<int>(std::lround(bitmap.height() * scale)));
    QImageReader reader(path, "svg");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(device);
    QImage image = QFile::exists(path) ? reader.read() : QImage();
    if (image.isNull() || image.size() != device) {
        image = bitmap;  // no scalable source: the bitmap, pixel for pixel
    } else {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
    }
    rendered.emplace(key, image);
    return image;
}

qreal ScreenDensity(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (device == nullptr || engine == nullptr || engine->type() != QPaintEngine::Raster) {
        return 1.0;
    }
    return device->devicePixelRatioF();
}

QIcon VoltraceIcon()
{
    return QIcon(new CVoltraceIconEngine);
}

}  // namespace voltrace
