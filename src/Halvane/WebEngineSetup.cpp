#include "Halvane/WebEngineSetup.h"

#include "Halvane/Bridge/OfferedFiles.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

#include <algorithm>

namespace Halvane {

namespace {

constexpr char flagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

bool setsScriptFlags(QStringView word)
{
    return word.startsWith(u"--js-flags") || word.startsWith(u"-js-flags");
}

} // namespace

void prepareWebEngine()
{
    Bridge::OfferedFiles::registerScheme();
    const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    const QByteArray flags = qgetenv(flagsVariable);
    const QByteArray prepared = engineFlagsWithCollector(flags, arguments);
    if (prepared != flags)
        qputenv(flagsVariable, prepared);
}

bool urlSchemesRegistered()
{
    return QWebEngineUrlScheme::schemeByName(Bridge::OfferedFiles::scheme).name() == Bridge::OfferedFiles::scheme;
}

QByteArray engineFlagsWithCollector(const QByteArray &flags, const QStringList &arguments)
{
    const QList<QByteArray> words = flags.split(' '); // as the engine splits them
    const bool set = std::any_of(words.begin(), words.end(),
                                 [](const QByteArray &word) { return setsScriptFlags(QString::fromLatin1(word)); })
                     || std::any_of(arguments.begin(), arguments.end(), [](const QString &word) { return setsScriptFlags(word); });
    if (set)
        return flags;
    const QByteArray collector = QByteArrayLiteral("--js-flags=--expose-gc");
    return flags.trimmed().isEmpty() ? collector : flags + ' ' + collector;
}

} // namespace Halvane
