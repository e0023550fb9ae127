#include "LocalOnlyNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

class LocalOnlyNetworkAccessManager final : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        const QString scheme = request.url().scheme();
        if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file"))
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        // A scheme no backend serves: the reply fails on its own and no socket is opened.
        QNetworkRequest refused(request);
        refused.setUrl(QUrl(QStringLiteral("refused:")));
        return QNetworkAccessManager::createRequest(op, refused, nullptr);
    }
};

} // namespace

QNetworkAccessManager *LocalOnlyNetworkAccessManagerFactory::create(QObject *parent)
{
    return new LocalOnlyNetworkAccessManager(parent);
}
