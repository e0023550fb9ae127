#pragma once

#include <QString>
#include <QUrl>

// The path arithmetic of URLs that assets and documents use, on the URL's path.
namespace Scripting::FileURL {

QString lastPathComponent(const QUrl &url);
// The extension of the last component after its last dot; empty when there is none.
QString pathExtension(const QUrl &url);
QUrl deletingPathExtension(const QUrl &url);
QUrl deletingLastPathComponent(const QUrl &url);
QUrl appendingPathComponent(const QUrl &url, const QString &component);
QUrl appendingPathExtension(const QUrl &url, const QString &extension);

} // namespace Scripting::FileURL
