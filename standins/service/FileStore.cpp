/*
 * Keeps stored files and uploads still arriving in two hash tables keyed by id, each entry pairing
 * a name and byte count with an open temporary file whose name was removed from disk. add writes a
 * whole byte array at once. beginUpload, append and finish build a file piece by piece: append
 * accepts bytes only at the current end and never past the declared size, and finish moves a
 * complete upload into the stored files under a new id.
 */
#include "FileStore.h"

#include <QFile>
#include <QTemporaryFile>
#include <QUuid>

QString newIdentifier(QStringView prefix)
{
    // The prefix followed by a random UUID in its braceless text form.
    return prefix.toString() + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<FileStore::Entry> FileStore::newEntry(const QString &name)
{
    // Held through a shared pointer so that copying an Entry, as finish does when it moves an
    // upload into m_files, shares one open file.
    auto data = std::make_shared<QTemporaryFile>();
    if (!data->open())
        return std::nullopt;
    // Unlinked at once: the open file keeps its bytes until the service closes it or ends.
    data->setAutoRemove(false);
    QFile::remove(data->fileName());
    return Entry{{name, 0}, std::move(data)};
}

QString FileStore::add(const QString &name, const QByteArray &bytes, const QString &id)
{
    std::optional<Entry> entry = newEntry(name);
    // A short write counts as failure; the entry is then dropped and its file closed with the last
    // pointer.
    if (!entry || entry->data->write(bytes) != bytes.size())
        return {};
    entry->details.size = bytes.size();
    // A given id replaces any stored file with that id, since QHash::insert overwrites.
    const QString fileId = id.isEmpty() ? newIdentifier(u"f-") : id;
    m_files.insert(fileId, std::move(*entry));
    return fileId;
}

std::optional<FileStore::Details> FileStore::details(const QString &id) const
{
    const auto found = m_files.constFind(id);
    if (found == m_files.constEnd())
        return std::nullopt;
    return found->details;
}

std::optional<QByteArray> FileStore::contents(const QString &id) const
{
    const auto found = m_files.constFind(id);
    if (found == m_files.constEnd())
        return std::nullopt;
    QTemporaryFile &data = *found->data;
    // Writes leave the position at the end, so every read starts again from the beginning.
    if (!data.seek(0))
        return std::nullopt;
    QByteArray bytes = data.read(found->details.size);
    if (bytes.size() != found->details.size)
        return std::nullopt;
    return bytes;
}

QString FileStore::beginUpload(const QString &name, qint64 size)
{
    std::optional<Entry> entry = newEntry(name);
    if (!entry)
        return {};
    const QString uploadId = newIdentifier(u"up-");
    m_uploads.insert(uploadId, Upload{std::move(*entry), size});
    return uploadId;
}

FileStore::Appended FileStore::append(const QString &uploadId, qint64 offset, const QByteArray &bytes)
{
    const auto found = m_uploads.find(uploadId);
    if (found == m_uploads.end())
        return Appended::UnknownUpload;
    Upload &upload = *found;
    // Pieces must arrive in order with no gap or overlap: for a 10-byte upload with 4 bytes
    // received, only offset 4 is accepted.
    if (offset != upload.file.details.size)
        return Appended::WrongOffset;
    // Compared against the room left, so with 4 of 10 bytes received a 7-byte piece is TooLong and
    // a 6-byte piece fits.
    if (bytes.size() > upload.expectedSize - upload.file.details.size)
        return Appended::TooLong;
    if (!upload.file.data->seek(offset) || upload.file.data->write(bytes) != bytes.size())
        return Appended::WriteFailed;
    // Size grows only after a full write, so after a failed write the same offset is expected
    // again.
    upload.file.details.size += bytes.size();
    return Appended::Ok;
}

FileStore::Finished FileStore::finish(const QString &uploadId, QString *fileId)
{
    const auto found = m_uploads.find(uploadId);
    if (found == m_uploads.end())
        return Finished::UnknownUpload;
    if (found->file.details.size != found->expectedSize)
        return Finished::Incomplete;
    *fileId = newIdentifier(u"f-");
    // take removes the upload, so its id can no longer be appended to or finished.
    m_files.insert(*fileId, m_uploads.take(uploadId).file);
    return Finished::Ok;
}
