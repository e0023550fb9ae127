/*
 * Finds resource files by name and extension in a folder, by default Resources beside the
 * executable.
 */
#include "Platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Platform {

Bundle Bundle::main()
{
    return Bundle(QCoreApplication::applicationDirPath() + QStringLiteral("/Resources"));
}

QString Bundle::pathForResource(const QString &name, const QString &extension) const
{
    const QFileInfo file(QDir(m_resourcesFolder), name + u'.' + extension);
    // A folder of that name counts as missing.
    return file.isFile() ? file.absoluteFilePath() : QString();
}

} // namespace Platform
