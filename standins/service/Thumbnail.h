#pragma once

#include <QByteArray>
#include <QString>

// A PNG image standing for a file's thumbnail: 320 x 180 pixels whose colours follow from the
// file's id, so each file has its own picture and the same one every time.
QByteArray thumbnailPng(const QString &fileId);
