#pragma once

#include <QString>

#include <optional>

// A share-destination file (.fcpxdest) as the stand-in editor reads it: JSON naming the destination and
// the bundle identifier of the program that receives its exports.
struct ShareDestinationFile
{
    QString name;
    QString program;

    // The file at `path`, or the reason it cannot be imported.
    static std::optional<ShareDestinationFile> read(const QString &path, QString &error);
};
