// SPDX-License-Identifier: MIT
#include "linux/controls/resource_images.h"

#include <QString>

// The images are compiled into the controls library; referring to their initialiser
// keeps the linker from dropping them from a static link. Qt's macro must stand outside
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

}  // namespace voltrace
