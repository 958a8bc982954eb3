// SPDX-License-Identifier: MIT
#pragma once

#include "linux/print/print_module.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

class QWidget;

namespace voltrace {

// Finds and loads the print module at the first print, and prints the window through it.
class CPrintLoader {
public:
    // Where the module is looked for, in order: beside the program (a build tree) and in
    // the library folder of the installation the program runs from.
    static QStringList Candidates(const QString& programDirectory);

    explicit CPrintLoader(QStringList candidates);

    // Prints the window, through the print dialog unless a chooser is given; false, with
    // Error() telling why, when no module could be loaded.
    bool PrintWindow(QWidget& window, IPrinterChooser* chooser = nullptr);
    QString Error() const { return m_error; }

private:
    PrintWindowFunction Load();

    QStringList m_candidates;
    QLibrary m_library;
    PrintWindowFunction m_print = nullptr;
    QString m_error;
};

}  // namespace voltrace
