// SPDX-License-Identifier: MIT
#include "linux/print/print_loader.h"

#include "linux/print/window_frame.h"
#include "linux/print/window_picture.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <utility>

namespace voltrace {

// Looks for the print module at the candidate paths, loads it on demand and calls its entry
// function with the window, its framed size and a callback that records its picture. The resolved
// pointer is kept, so later prints skip the search; after a failure it stays null and the next
// print searches again.
QStringList CPrintLoader::Candidates(const QString& programDirectory)
{
    const QString file = QString::fromLatin1(PRINT_MODULE_FILE);
    return {QDir(programDirectory).filePath(file),
            QDir::cleanPath(
                QDir(programDirectory)
                    .filePath(QStringLiteral(VOLTRACE_PRINT_MODULE_FROM_BINDIR) + QLatin1Char('/') + file))};
}

CPrintLoader::CPrintLoader(QStringList candidates) : m_candidates(std::move(candidates)) {}

PrintWindowFunction CPrintLoader::Load()
{
    if (m_print != nullptr) {
        return m_print;
    }
    QStringList tried;
    for (const QString& path : std::as_const(m_candidates)) {
        // Only a missing file moves the search on. One that exists but fails to load or resolve
        // ends it, so its own error is reported.
        if (!QFileInfo(path).isFile()) {
            tried << path;
            continue;
        }
        m_library.setFileName(path);
        if (!m_library.load()) {
            m_error = m_library.errorString();
            return nullptr;
        }
        m_print = reinterpret_cast<PrintWindowFunction>(m_library.resolve(PRINT_MODULE_ENTRY));
        if (m_print == nullptr) {
            // Copied before unload(), which acts on the same QLibrary and may change its error
            // text.
            m_error = m_library.errorString();
            m_library.unload();
        }
        return m_print;
    }
    m_error = QStringLiteral("no print module at ") + tried.join(QStringLiteral(" or "));
    return nullptr;
}

bool CPrintLoader::PrintWindow(QWidget& window, IPrinterChooser* chooser)
{
    const PrintWindowFunction print = Load();
    if (print == nullptr) {
        return false;
    }
    // A null chooser is passed on as it is; the module then uses its own print dialog.
    print(
        window, FramedWindowSize(window), [&window] { return RecordWindowPicture(window); }, chooser);
    return true;
}

}  // namespace voltrace
