// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

namespace voltrace {

// The About dialog (template 100). "Dismiss", Enter and Escape close it.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* owner = nullptr);
};

// The Notes dialog (template 140) with the plot legend.
class CNotesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNotesDlg(QWidget* owner = nullptr);
};

}  // namespace voltrace
