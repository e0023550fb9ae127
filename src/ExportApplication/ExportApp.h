#pragma once

#include <QApplication>

// The export program's application: an accessory with no main window that keeps running when its
// windows and alerts close.
class ExportApp : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;

    int run();
};
