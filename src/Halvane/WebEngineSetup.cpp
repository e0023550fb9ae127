#include "Halvane/WebEngineSetup.h"

#include "Halvane/Bridge/OfferedFiles.h"

#include <QCoreApplication>

#include <algorithm>

namespace Halvane {

namespace {

constexpr char flagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

bool setsScriptFlags(const QString &word)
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

QByteArray engineFlagsWithCollector(const QByteArray &flags, const QStringList &arguments)
{
    QStringList words = arguments;
    for (const QByteArray &word : flags.split(' ')) // as the engine splits them
        words.append(QString::fromLatin1(word));
    if (std::any_of(words.cbegin(), words.cend(), setsScriptFlags))
        return flags;
    const QByteArray collector = QByteArrayLiteral("--js-flags=--expose-gc");
    return flags.trimmed().isEmpty() ? collector : flags + ' ' + collector;
}

} // namespace Halvane
