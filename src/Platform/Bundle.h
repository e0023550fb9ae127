#pragma once

#include <QString>

namespace Platform {

// A program's resources: the files in the Resources folder beside the program.
class Bundle
{
public:
    explicit Bundle(QString resourcesFolder) : m_resourcesFolder(std::move(resourcesFolder)) {}

    // The running program's bundle.
    static Bundle main();

    // The absolute path of the resource `name`.`extension`, or an empty text when it is missing.
    QString pathForResource(const QString &name, const QString &extension) const;

private:
    QString m_resourcesFolder;
};

} // namespace Platform
