#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class QTemporaryFile;

// The bytes of every file the service holds, and uploads that are still arriving. Contents live in
// temporary files that have no name on disk, so movies of hundreds of megabytes cost no memory and
// nothing is left behind however the service ends.
class FileStore
{
public:
    struct Details
    {
        QString name;
        qint64 size = 0;
    };

    // Stores a file under the given id (fixtures) or under a new one; returns the id, or an
    // empty text when the bytes could not be stored.
    QString add(const QString &name, const QByteArray &bytes, const QString &id = {});
    std::optional<Details> details(const QString &id) const;
    std::optional<QByteArray> contents(const QString &id) const;

    // An upload declares its size, sends its bytes in order, and becomes a stored file when complete.
    enum class Appended { Ok, UnknownUpload, WrongOffset, TooLong, WriteFailed };
    enum class Finished { Ok, UnknownUpload, Incomplete };
    QString beginUpload(const QString &name, qint64 size);
    Appended append(const QString &uploadId, qint64 offset, const QByteArray &bytes);
    Finished finish(const QString &uploadId, QString *fileId);

private:
    struct Entry
    {
        Details details;
        std::shared_ptr<QTemporaryFile> data;
    };
    struct Upload
    {
        Entry file;
        qint64 expectedSize = 0;
    };

    static std::optional<Entry> newEntry(const QString &name);

    QHash<QString, Entry> m_files;
    QHash<QString, Upload> m_uploads;
};

// A new identifier with the given prefix, e.g. "f-0b9c...".
QString newIdentifier(QStringView prefix);
