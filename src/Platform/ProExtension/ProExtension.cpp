/*
 * Implements the kit's time helper, the process-wide host pointer and the extension search. The
 * host pointer is a guarded pointer kept in one function-local static that the setter and getter
 * share, so it reads null once the registered object is destroyed. loadExtension checks each
 * file's metadata before loading its code and returns the first file whose instance casts to the
 * request-handling interface.
 */
#include "Platform/ProExtension/ProExtension.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>

#include <cmath>

namespace ProExtension {

CMTime CMTimeMakeWithSeconds(double seconds, qint32 timescale)
{
    // Non-finite seconds or a timescale of zero or less give a zero time, and a bad timescale
    // becomes 1 so seconds() never divides by zero: NaN at 600 gives 0/600, and 2.0 at 0 gives
    // 0/1.
    if (!std::isfinite(seconds) || timescale <= 0)
        return {0, timescale <= 0 ? 1 : timescale};
    // llround takes halves away from zero: 0.0005 s at 1000 is 0.5 units and becomes 1/1000.
    return {qint64(std::llround(seconds * timescale)), timescale};
}

} // namespace ProExtension

namespace {
QPointer<QObject> &hostSingleton()
{
    static QPointer<QObject> host;
    return host;
}
} // namespace

QObject *ProExtensionHostSingleton()
{
    return hostSingleton();
}

void ProExtensionSetHostSingleton(QObject *host)
{
    hostSingleton() = host;
}

namespace ProExtension {

LoadedExtension loadExtension(const QString &folder, QStringList *errors)
{
    const QDir dir(folder);
    for (const QString &file : dir.entryList(QDir::Files)) {
        // Parented to the application object, so a loader kept past this call lives as long as it.
        auto *loader = new QPluginLoader(dir.absoluteFilePath(file), QCoreApplication::instance());
        const QJsonObject meta = loader->metaData();
        // Metadata is read without loading the file's code; a file of another kind is skipped
        // without an error.
        if (meta.value(QLatin1String("IID")).toString() != QLatin1String(ProExtensionRequestHandling_iid)) {
            delete loader;
            continue;
        }
        const QString principal = meta.value(QLatin1String("MetaData"))
                                      .toObject()
                                      .value(QLatin1String("NSExtension"))
                                      .toObject()
                                      .value(QLatin1String("ProExtensionPrincipalViewControllerClass"))
                                      .toString();
        auto *handler = qobject_cast<ProExtensionRequestHandling *>(loader->instance());
        if (!handler) {
            if (errors)
                errors->append(file + QStringLiteral(": ") + loader->errorString());
            continue;
        }
        // The first match in directory order wins; the principal class is empty when the metadata
        // lacks that key.
        return {handler, principal};
    }
    // No extension found: a null handler and an empty class name.
    return {};
}

} // namespace ProExtension
