#include "Halvane/Bridge/OfferedFiles.h"

#include <QFile>
#include <QUuid>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <QMutex>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

namespace Halvane::Bridge {

// An offered file, read by the parts of its offer, each on a thread of the web engine's.
struct SharedFile
{
    QMutex mutex;
    const std::unique_ptr<QFile> file;
};

namespace {

// The Base64 text (standard alphabet, "=" fill) of `count` bytes of an open file from `start`, made
// as it is read. The web engine reads it on a thread of its own, in pieces no larger than its pipe.
class Base64OfFile final : public QIODevice
{
public:
    Base64OfFile(std::shared_ptr<SharedFile> file, qint64 start, qint64 count)
        : m_file(std::move(file)), m_start(start), m_bytes(count), m_textSize((count + 2) / 3 * 4)
    {
    }

    bool open(OpenMode mode) override
    {
        if (mode != ReadOnly || !m_file || !m_file->file->isReadable())
            return false;
        return QIODevice::open(ReadOnly | Unbuffered);
    }

    qint64 size() const override { return m_textSize; }

    bool seek(qint64 position) override
    {
        if (position < 0 || position > m_textSize || !QIODevice::seek(position))
            return false;
        m_position = position;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 copied = 0;
        while (copied < maxSize && m_position < m_textSize) {
            if ((m_position < m_textAt || m_position >= m_textAt + m_text.size()) && !encodeBlockAt(m_position))
                return copied > 0 ? copied : -1;
            const qint64 offset = m_position - m_textAt;
            const qint64 count = std::min(maxSize - copied, m_text.size() - offset);
            std::memcpy(data + copied, m_text.constData() + offset, size_t(count));
            copied += count;
            m_position += count;
        }
        return copied;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Bytes encoded at a time: a whole number of Base64 groups, so the blocks' texts join into the
    // file's text.
    static constexpr qint64 blockBytes = 3 * 256 * 1024;

    bool encodeBlockAt(qint64 textPosition)
    {
        const qint64 group = textPosition / 4;
        const qint64 count = std::min(blockBytes, m_bytes - group * 3);
        QByteArray bytes;
        QString error;
        {
            QMutexLocker lock(&m_file->mutex);
            QFile &file = *m_file->file;
            if (file.seek(m_start + group * 3))
                bytes = file.read(count);
            if (file.error() != QFileDevice::NoError)
                error = file.errorString();
        }
        if (bytes.size() != count) { // the file shrank, or could not be read
            setErrorString(!error.isEmpty() ? error : QStringLiteral("The file ended early"));
            return false;
        }
        m_text = bytes.toBase64();
        m_textAt = group * 4;
        return true;
    }

    const std::shared_ptr<SharedFile> m_file;
    const qint64 m_start;
    const qint64 m_bytes;
    const qint64 m_textSize;
    QByteArray m_text; // the text of one block, from m_textAt
    qint64 m_textAt = 0;
    qint64 m_position = 0;
};

// The engine moves each response through a pipe of 64 KiB, with a round trip between its threads
// for every pipe full; several parts read at once keep it busy while one waits (a 267 MB text on a
// loaded machine: 10 s as one part, 6 s as eight). The page's own work on each 64 KiB then limits.
constexpr qint64 bytesPerPart = 3 * 4 * 1024 * 1024; // a whole number of Base64 groups
constexpr qint64 mostParts = 16;

} // namespace

const QByteArray OfferedFiles::scheme = QByteArrayLiteral("quorvella-file");

void OfferedFiles::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(scheme).name() == scheme)
        return;
    QWebEngineUrlScheme offered(scheme);
    offered.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // The page's origin is the service's, so reading an offer is a cross-origin request.
    offered.setFlags(QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(offered);
}

QUrl OfferedFiles::offer(std::unique_ptr<QFile> file, qint64 size, int parts)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (parts <= 0)
        parts = int(std::clamp<qint64>((size + bytesPerPart - 1) / bytesPerPart, 1, mostParts));
    // Each part but the last a whole number of groups, so the parts' texts join into the file's.
    const qint64 partBytes = ((size + parts - 1) / parts + 2) / 3 * 3;
    m_offers.insert_or_assign(name, Offer{std::shared_ptr<SharedFile>(new SharedFile{{}, std::move(file)}), size, partBytes,
                                          std::vector<bool>(size_t(parts), false)});
    QUrl address(QString::fromLatin1(scheme) + u':' + name);
    address.setQuery(QStringLiteral("parts=%1").arg(parts));
    return address;
}

void OfferedFiles::withdraw(const QUrl &address)
{
    m_offers.erase(address.path());
}

void OfferedFiles::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl address = job->requestUrl();
    const auto offered = m_offers.find(address.path());
    bool isNumber = false;
    const qint64 part = QUrlQuery(address).queryItemValue(QStringLiteral("part")).toLongLong(&isNumber);
    if (offered == m_offers.end() || !isNumber || part < 0 || part >= qint64(offered->second.taken.size())
        || offered->second.taken[size_t(part)]) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    Offer &offer = offered->second;
    offer.taken[size_t(part)] = true;
    const std::shared_ptr<SharedFile> file = offer.file;
    const qint64 start = std::min(offer.size, part * offer.partBytes);
    const qint64 count = std::min(offer.partBytes, offer.size - start);
    if (std::all_of(offer.taken.begin(), offer.taken.end(), [](bool taken) { return taken; }))
        m_offers.erase(offered);
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *text = new Base64OfFile(file, start, count);
    if (!text->open(QIODevice::ReadOnly)) {
        delete text;
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The job reads the text while the page takes it, and lets it go with itself. Latin-1, so the
    // page decodes it straight into one-byte characters.
    connect(job, &QObject::destroyed, text, &QObject::deleteLater);
    job->reply(QByteArrayLiteral("text/plain;charset=iso-8859-1"), text);
}

} // namespace Halvane::Bridge
