#pragma once

#include <QApplication>

// The application of the suite's windowless programs (the container and the export program): an
// accessory with no main window, which neither its alerts nor its other windows end when they close.
class ExportApp : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;

    int run();
};
