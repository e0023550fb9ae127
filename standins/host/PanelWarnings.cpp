/*
 * Counts the warnings, critical and fatal messages whose source file or text starts with the
 * extension's QML prefix, then hands every message on to the handler that was in place before.
 */
#include "PanelWarnings.h"

#include <QAtomicInt>
#include <QString>
#include <QtGlobal>

namespace {

// Where the extension's QML module lives.
constexpr char ownQml[] = "qrc:/qt/qml/Quorvella/";

QtMessageHandler previous = nullptr;
// Atomic because the handler runs on whichever thread logs the message.
QAtomicInt seen;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool fromOwnQml = (context.file && qstrncmp(context.file, ownQml, qstrlen(ownQml)) == 0)
                            || message.startsWith(QLatin1String(ownQml));
    if (type != QtDebugMsg && type != QtInfoMsg && fromOwnQml)
        seen.ref();
    if (previous)
        previous(type, context, message);
}

} // namespace

namespace PanelWarnings {

void watch()
{
    // While previous is set, later calls leave the chain as it is.
    if (!previous)
        previous = qInstallMessageHandler(handle);
}

int count()
{
    return seen.loadRelaxed();
}

} // namespace PanelWarnings
