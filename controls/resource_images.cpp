#include "resource_images.h"

#include <QString>

// The images are compiled into the resource library; referring to its initialiser
// keeps the linker from dropping it from a static link.
static void EnsureImageResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(voltrace_images);
        return true;
    }();
    (void)registered;
}

QImage LoadBitmapResource(int id)
{
    EnsureImageResources();
    return QImage(QStringLiteral(":/images/bitmap%1.xpm").arg(id));
}

QIcon VoltraceIcon()
{
    EnsureImageResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/icon128-16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/images/icon128-32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/images/icon128.svg"));
    return icon;
}
