#pragma once

#include <QApplication>

// The container program's application: an accessory with no window of its own, whose alerts
// never end it when they close.
class ExportApp : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;

    int run();
};
