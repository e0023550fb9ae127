#include "Halvane/Operations/OperationSupport.h"

#include "Halvane/Extensions/Base64.h"
#include "Halvane/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return std::nullopt;
    const Error error = fileError(file);
    file.cancelWriting();
    return error;
}

Error clientClosed() { return ScriptError::pageUnavailable(QStringLiteral("the client was closed")); }

QString uploadProgressKey(const QString &uploadId) { return QStringLiteral("upload:") + uploadId; }

QString downloadProgressKey(const QString &fileId) { return QStringLiteral("download:") + fileId; }

namespace {

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

Error notLocal()
{
    return {QStringLiteral("QFileDevice"), QFileDevice::OpenError,
            {{QStringLiteral("message"), QStringLiteral("Not a local folder")}}};
}

class ReplacingFile final : public DownloadTarget
{
public:
    explicit ReplacingFile(const QString &path) : m_file(path) {}

    std::optional<Error> open() override
    {
        if (m_file.open(QIODevice::WriteOnly))
            return std::nullopt;
        return fileError(m_file);
    }
    std::optional<Error> write(QByteArrayView bytes) override
    {
        if (m_file.write(bytes.data(), bytes.size()) == bytes.size())
            return std::nullopt;
        return fileError(m_file);
    }
    std::optional<Error> commit() override
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly)) // an empty file
            return fileError(m_file);
        if (m_file.commit())
            return std::nullopt;
        return fileError(m_file);
    }
    void discard() override
    {
        if (m_file.isOpen())
            m_file.cancelWriting();
    }
    QUrl location() const override { return QUrl::fromLocalFile(m_file.fileName()); }

private:
    QSaveFile m_file;
};

class NewFileInFolder final : public DownloadTarget
{
public:
    NewFileInFolder(const QUrl &folder, const QString &fileName) : m_folder(folder), m_fileName(fileName) {}
    ~NewFileInFolder() override { discard(); }

    std::optional<Error> open() override
    {
        const QString folder = m_folder.toLocalFile();
        if (folder.isEmpty()) // not a local folder: never the working directory instead
            return notLocal();
        // Hidden, and named so that a part left by a killed process says what it is.
        const QString stem = QStringLiteral(".") + fitFileName(m_fileName, 200) + u'.';
        for (int attempt = 0;; ++attempt) {
            m_part.setFileName(QDir(folder).filePath(
                stem + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part")));
            if (m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return std::nullopt;
            if (!taken(m_part.fileName()) || attempt == 10)
                return fileError(m_part);
        }
    }
    std::optional<Error> write(QByteArrayView bytes) override
    {
        if (m_part.write(bytes.data(), bytes.size()) == bytes.size())
            return std::nullopt;
        return fileError(m_part);
    }
    std::optional<Error> commit() override
    {
        if (!m_part.isOpen())
            if (const auto error = open())
                return error;
        if (!m_part.flush()) {
            const Error error = fileError(m_part);
            discard();
            return error;
        }
        m_part.close();
        const QDir directory(m_folder.toLocalFile());
        for (int n = 0;; ++n) {
            const QString name = n == 0 ? m_fileName : alternativeFileName(m_fileName, n);
            const QString path = directory.filePath(name);
            // Renaming never replaces a file: a taken name fails, and the next one is tried.
            if (m_part.rename(path)) {
                m_committed = true;
                return std::nullopt;
            }
            if (!taken(path)) {
                const Error error = fileError(m_part);
                discard();
                return error;
            }
        }
    }
    void discard() override
    {
        if (m_committed || m_part.fileName().isEmpty())
            return;
        m_part.close();
        m_part.remove();
        m_part.setFileName(QString());
    }
    QUrl location() const override { return m_folder; }

private:
    QUrl m_folder;
    QString m_fileName;
    QFile m_part;
    bool m_committed = false;
};

} // namespace

std::unique_ptr<DownloadTarget> replacingFile(const QString &path) { return std::make_unique<ReplacingFile>(path); }

std::unique_ptr<DownloadTarget> newFileInFolder(const QUrl &folder, const QString &fileName)
{
    return std::make_unique<NewFileInFolder>(folder, fileName);
}

} // namespace Halvane::operations
