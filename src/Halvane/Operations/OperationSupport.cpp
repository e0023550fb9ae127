#include "Halvane/Operations/OperationSupport.h"

#include "Halvane/Extensions/Base64.h"
#include "Halvane/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

namespace {

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

std::optional<Error> writeUnique(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    if (folder.isEmpty()) // not a local folder: never the working directory instead
        return Error{QStringLiteral("QFileDevice"), QFileDevice::OpenError,
                     {{QStringLiteral("message"), QStringLiteral("Not a local folder")}}};
    const QDir directory(folder);
    for (int n = 0;; ++n) {
        const QString path = directory.filePath(n == 0 ? fileName : alternativeFileName(fileName, n));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (taken(path))
                continue;
            return fileError(file);
        }
        if (file.write(bytes) == bytes.size() && file.flush()) {
            file.close();
            return std::nullopt;
        }
        const Error error = fileError(file);
        file.remove(); // no part of a file stays behind
        return error;
    }
}

} // namespace Halvane::operations
