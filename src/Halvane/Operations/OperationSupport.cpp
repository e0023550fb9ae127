#include "Halvane/Operations/OperationSupport.h"

#include "Halvane/Extensions/Base64.h"
#include "Halvane/FileNames.h"
#include "Platform/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace Halvane::operations {

QString failureLine(const Error &error)
{
    const QString message = error.userInfo.value(QStringLiteral("message")).toString();
    return QStringLiteral("Error: ") + (error == Error::sdkClient(message) ? message : error.description());
}

TextAnswer readTextAnswer(const ScriptOutcome &outcome)
{
    if (const auto *text = std::get_if<QString>(&outcome))
        return {*text, {}};
    if (const auto *error = std::get_if<Error>(&outcome)) {
        const QString reason = failureLine(*error);
        Platform::printLine(reason);
        return {std::nullopt, reason};
    }
    return {std::nullopt, QStringLiteral("Error: Invalid response")};
}

std::optional<QByteArray> readWhole(const QString &path)
{
    QFile file;
    if (!Platform::LocalFiles::openRegularFile(file, path))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A read that failed part way is no file's contents.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> decodeBase64(const QString &text)
{
    return Base64::decode(QStringView(text));
}

Error fileError(const QFileDevice &file)
{
    return {QStringLiteral("QFileDevice"), int(file.error()), {{QStringLiteral("message"), file.errorString()}}};
}

std::optional<Error> writeWhole(const QString &path, const QByteArray &bytes)
{
    const std::unique_ptr<DownloadTarget> file = replacingFile(path);
    if (auto error = file->open())
        return error;
    if (auto error = file->write(bytes)) {
        file->discard();
        return error;
    }
    return file->commit();
}

Error openError(const QString &why)
{
    return {QStringLiteral("QFileDevice"), QFileDevice::OpenError, {{QStringLiteral("message"), why}}};
}

Error clientClosed() { return ScriptError::pageUnavailable(QStringLiteral("the client was closed")); }

namespace {

// A progress entry that knows which transfer put it there.
struct HeldProgress
{
    std::shared_ptr<const bool> transfer;
    SDKClient::ProgressHandler handler;

    void operator()(double progress) const
    {
        if (handler)
            handler(progress);
    }
};

} // namespace

std::function<void()> holdProgress(SDKClient::ProgressHandlers &table, const QString &key,
                                   SDKClient::ProgressHandler handler)
{
    auto transfer = std::make_shared<const bool>();
    table.insert(key, HeldProgress{transfer, std::move(handler)});
    return [&table, key, transfer] {
        const auto entry = table.constFind(key);
        if (entry == table.cend())
            return;
        if (const auto *held = entry->target<HeldProgress>(); held && held->transfer == transfer)
            table.remove(key);
    };
}

QString uploadProgressKey(const QString &uploadId) { return QStringLiteral("upload:") + uploadId; }

QString downloadProgressKey(const QString &fileId) { return QStringLiteral("download:") + fileId; }

namespace {

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

Error notLocal() { return openError(QStringLiteral("Not a local folder")); }

Error renameError(const std::error_code &error)
{
    return {QStringLiteral("QFileDevice"), QFileDevice::RenameError,
            {{QStringLiteral("message"), QString::fromLocal8Bit(error.message().c_str())}}};
}

// The bytes go into a new hidden file beside the final place, made only where nothing has its
// name (a link there is not followed); the file gets its final name only when complete, so the
// final name never holds part of it, and a discarded download leaves nothing.
class PartFile : public DownloadTarget
{
public:
    PartFile(const QString &folder, const QString &fileName) : m_folder(folder), m_fileName(fileName) {}
    ~PartFile() override { discard(); }

    std::optional<Error> open() override
    {
        if (m_folder.isEmpty()) // not a local folder: never the working directory instead
            return notLocal();
        // Named so that a part left by a killed process says what it is.
        const QString stem = QStringLiteral(".") + fitFileName(m_fileName, 200) + u'.';
        for (int attempt = 0;; ++attempt) {
            m_part.setFileName(QDir(m_folder).filePath(
                stem + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part")));
            // Unbuffered: the slices are large, and a write that fails is then told at once.
            if (m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                return std::nullopt;
            if (!taken(m_part.fileName()) || attempt == 10)
                return fileError(m_part);
        }
    }
    std::optional<Error> write(QByteArrayView bytes) override
    {
        // A short write (a full disk) sets no error: the rest is written again, and that write
        // fails with the system's reason.
        while (!bytes.isEmpty()) {
            const qint64 written = m_part.write(bytes.data(), bytes.size());
            if (written <= 0)
                return fileError(m_part);
            bytes = bytes.sliced(written);
        }
        return std::nullopt;
    }
    std::optional<Error> commit() override
    {
        if (!m_part.flush()) {
            const Error error = fileError(m_part);
            discard();
            return error;
        }
        m_part.close();
        if (const auto error = place(m_part.fileName())) {
            discard();
            return error;
        }
        m_placed = true;
        return std::nullopt;
    }
    void discard() override
    {
        if (m_placed || m_part.fileName().isEmpty())
            return;
        m_part.close();
        m_part.remove();
        m_part.setFileName(QString());
    }

protected:
    // Gives the complete part at `part` its final name.
    virtual std::optional<Error> place(const QString &part) = 0;

    QString m_folder;
    QString m_fileName;

private:
    QFile m_part;
    bool m_placed = false;
};

class ReplacingFile final : public PartFile
{
public:
    explicit ReplacingFile(const QString &path)
        : PartFile(path.isEmpty() ? QString() : QFileInfo(path).absolutePath(), QFileInfo(path).fileName()),
          m_path(path)
    {
    }

    QUrl location() const override { return QUrl::fromLocalFile(m_path); }

private:
    std::optional<Error> place(const QString &part) override
    {
        // A file being replaced keeps its permissions; a link is replaced, never followed.
        const QFileInfo existing(m_path);
        if (!existing.isSymLink() && existing.isFile())
            QFile::setPermissions(part, existing.permissions());
        if (const std::error_code error = Platform::LocalFiles::replaceEntry(part, m_path))
            return renameError(error);
        return std::nullopt;
    }

    QString m_path;
};

class NewFileInFolder final : public PartFile
{
public:
    NewFileInFolder(const QUrl &folder, const QString &fileName)
        : PartFile(folder.toLocalFile(), fileName), m_location(folder)
    {
    }

    QUrl location() const override { return m_location; }

private:
    std::optional<Error> place(const QString &part) override
    {
        const QDir directory(m_folder);
        for (int n = 0;; ++n) {
            const QString name = n == 0 ? m_fileName : alternativeFileName(m_fileName, n);
            // Only a free name is taken: a file, folder or link of that name (even a link that
            // leads nowhere) is left alone, and the next name is tried.
            const std::error_code error = Platform::LocalFiles::moveToFreeName(part, directory.filePath(name));
            if (!error)
                return std::nullopt;
            if (error != std::errc::file_exists)
                return renameError(error);
        }
    }

    QUrl m_location;
};

} // namespace

std::unique_ptr<DownloadTarget> replacingFile(const QString &path) { return std::make_unique<ReplacingFile>(path); }

std::unique_ptr<DownloadTarget> newFileInFolder(const QUrl &folder, const QString &fileName)
{
    return std::make_unique<NewFileInFolder>(folder, fileName);
}

} // namespace Halvane::operations
