// Another process writing a shared settings file, for tests:
//     quorvella-settings-writer <file> <key> data|text <value>
//     quorvella-settings-writer <file> <key> remove
#include "Platform/IniSettingsStore.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    Platform::IniSettingsStore store(args.at(1), Platform::IniSettingsStore::ForeignWrites::ignored);
    const QString &key = args.at(2), &kind = args.at(3);
    if (kind == QLatin1String("remove"))
        store.remove(key);
    else if (kind == QLatin1String("data") && args.size() == 5)
        store.setValue(key, args.at(4).toUtf8());
    else if (kind == QLatin1String("text") && args.size() == 5)
        store.setValue(key, args.at(4));
    else
        return 2;
    return 0;
}
