#pragma once

#include <QFile>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <memory>
#include <unordered_map>
#include <vector>

namespace Halvane::Bridge {

struct SharedFile;

// Local files that the hidden page may read, each once, as Base64 text, at an address nobody can
// guess, over a scheme that only the hidden page's own profile serves. Bulk bytes reach the page
// this way without passing through the channel or being held in this process: the file is encoded
// while the page reads it, a block at a time. The text is what the client script takes, so the page
// makes no copy of the file's bytes.
// The web engine takes new schemes only before it starts: Halvane::prepareWebEngine() registers
// the scheme and must run before the process makes its first web-engine object; otherwise reading
// an offer fails (Qt warns "Too late to register scheme").
class OfferedFiles : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static const QByteArray scheme;
    // Registers the scheme with the web engine once; see Halvane::prepareWebEngine().
    static void registerScheme();

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The address at which the page can read, once, the Base64 text of the first `size` bytes of
    // `file` (open for reading). The page reads that very file: it is not opened again by name. A
    // file that holds fewer bytes by then fails the read: the page never gets a shorter text.
    // The text comes in the parts that the address's "parts" names, each read once at the address
    // with "part" in place of "parts" (0, 1, ...); their texts joined in order are the file's.
    // `parts`: how many; 0 chooses by the size.
    QUrl offer(std::unique_ptr<QFile> file, qint64 size, int parts = 0);
    // Ends an offer the page has not taken up.
    void withdraw(const QUrl &address);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    struct Offer
    {
        std::shared_ptr<SharedFile> file;
        qint64 size = 0;
        qint64 partBytes = 0;    // bytes of every part but the last
        std::vector<bool> taken; // by part: read once each
    };
    std::unordered_map<QString, Offer> m_offers; // by the address's name
};

} // namespace Halvane::Bridge
