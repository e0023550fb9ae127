#include "Halvane/Bridge/OfferedFiles.h"

#include <QFile>
#include <QUuid>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cstring>

namespace Halvane::Bridge {

namespace {

// The Base64 text (standard alphabet, "=" fill) of the first `size` bytes of an open file, made as
// it is read. The web engine reads it on a thread of its own, in pieces no larger than its pipe.
class Base64OfFile final : public QIODevice
{
public:
    Base64OfFile(std::unique_ptr<QFile> file, qint64 size)
        : m_file(std::move(file)), m_bytes(size), m_textSize((size + 2) / 3 * 4)
    {
    }

    bool open(OpenMode mode) override
    {
        if (mode != ReadOnly || !m_file || !m_file->isReadable())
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
        if (m_file->seek(group * 3))
            bytes = m_file->read(count);
        if (bytes.size() != count) { // the file shrank, or could not be read
            setErrorString(m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                                  : QStringLiteral("The file ended early"));
            return false;
        }
        m_text = bytes.toBase64();
        m_textAt = group * 4;
        return true;
    }

    const std::unique_ptr<QFile> m_file;
    const qint64 m_bytes;
    const qint64 m_textSize;
    QByteArray m_text; // the text of one block, from m_textAt
    qint64 m_textAt = 0;
    qint64 m_position = 0;
};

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

QUrl OfferedFiles::offer(std::unique_ptr<QFile> file, qint64 size)
{
    const QUrl address(QString::fromLatin1(scheme) + u':' + QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_offers.insert_or_assign(address.toString(), Offer{std::move(file), size});
    return address;
}

void OfferedFiles::withdraw(const QUrl &address)
{
    m_offers.erase(address.toString());
}

void OfferedFiles::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto offered = m_offers.find(job->requestUrl().toString());
    if (offered == m_offers.end()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    Offer offer = std::move(offered->second);
    m_offers.erase(offered);
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *text = new Base64OfFile(std::move(offer.file), offer.size);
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
