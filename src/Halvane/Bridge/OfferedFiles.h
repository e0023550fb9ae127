#pragma once

#include <QFile>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <memory>
#include <unordered_map>

namespace Halvane::Bridge {

// Local files that the hidden page may read, each once, as Base64 text, at an address nobody can
// guess, over a scheme that only the hidden page's own profile serves. Bulk bytes reach the page
// this way without passing through the channel or being held in this process: the file is encoded
// while the page reads it, a block at a time. The text is what the client script takes, so the page
// makes no copy of the file's bytes.
// The web engine takes new schemes only before it starts: Halvane::registerUrlSchemes() registers
// the scheme and must run before the process makes its first web-engine object; otherwise reading
// an offer fails (Qt warns "Too late to register scheme").
class OfferedFiles : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static const QByteArray scheme;
    // Registers the scheme with the web engine once; see Halvane::registerUrlSchemes().
    static void registerScheme();

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The address at which the page can read, once, the Base64 text of the first `size` bytes of
    // `file` (open for reading). The page reads that very file: it is not opened again by name. A
    // file that holds fewer bytes by then fails the read: the page never gets a shorter text.
    QUrl offer(std::unique_ptr<QFile> file, qint64 size);
    // Ends an offer the page has not taken up.
    void withdraw(const QUrl &address);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    struct Offer
    {
        std::unique_ptr<QFile> file;
        qint64 size = 0;
    };
    std::unordered_map<QString, Offer> m_offers; // by address
};

} // namespace Halvane::Bridge
