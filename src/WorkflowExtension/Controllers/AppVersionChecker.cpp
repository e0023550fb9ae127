/*
 * Fetches a version text file from the update host when constructed and on every timer period, and
 * emits checked() once each attempt ends. A body that decodes as UTF-8 and matches
 * looksLikeVersion is adopted. Each property signals only when its value changes.
 * newVersionAvailable comes from compareNumerically against the running version, which handles
 * digit runs by value and everything else character by character.
 */
#include "WorkflowExtension/Controllers/AppVersionChecker.h"

#include "Platform/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTimer>

AppVersionChecker::AppVersionChecker(QNetworkAccessManager &network, QString runningVersion, QUrl updateHost,
                                     QObject *parent)
    : QObject(parent), m_network(network), m_runningVersion(std::move(runningVersion)),
      m_updateHost(std::move(updateHost))
{
    m_timer = new QTimer(this);
    m_timer->setInterval(checkPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &AppVersionChecker::checkVersion);
    m_timer->start();
    // The first check runs now instead of after the first period.
    checkVersion();
}

void AppVersionChecker::checkVersion()
{
    Platform::printLine(QStringLiteral("Host version: ") + m_runningVersion);
    const QUrl address(m_updateHost.toString() + QStringLiteral("/apple/fcp/fcp_version.txt"));
    // A host with no scheme or host part makes no request, but checked() is still emitted so
    // listeners see the attempt end.
    if (!m_updateHost.isValid() || m_updateHost.scheme().isEmpty() || m_updateHost.host().isEmpty()
        || !address.isValid()) {
        Platform::printLine(QStringLiteral("Invalid URL"));
        emit checked();
        return;
    }
    QNetworkRequest request(address);
    // A transfer that stalls for 60 seconds is aborted and finishes with an error.
    request.setTransferTimeout(60'000);
    QNetworkReply *reply = m_network.get(request);
    // The reply belongs to the shared network manager: it goes when it finishes, also when this
    // checker (one per sign-in) went first.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // With `this` as context, the handler is disconnected if the checker is destroyed before the
    // reply finishes.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means no HTTP status was received and falls through to the network error
        // branch. A 404, for example, is logged with its number.
        if (status != 0 && status != 200) {
            Platform::printLine(QStringLiteral("Error fetching version: the update host answered with status %1")
                                    .arg(status));
        } else if (reply->error() != QNetworkReply::NoError || status != 200) {
            // Also after a 200 status line: an answer cut short is no version.
            Platform::printLine(QStringLiteral("Error fetching version: ") + reply->errorString());
        } else {
            const QByteArray body = reply->readAll();
            auto decode = QStringDecoder(QStringDecoder::Utf8);
            const QString text = decode(body);
            const QString newest = text.trimmed();
            // An empty body, bytes that are not UTF-8, or text that does not look like a version
            // is logged and adopts nothing.
            if (body.isEmpty() || decode.hasError() || !looksLikeVersion(newest))
                Platform::printLine(QStringLiteral("No valid data received"));
            else
                adopt(newest);
        }
        emit checked();
    });
}

void AppVersionChecker::adopt(const QString &newest)
{
    if (newest != m_upToDateVersion) {
        m_upToDateVersion = newest;
        emit upToDateVersionChanged();
    }
    // "1.10" against a running "1.9" compares 10 with 9, so a newer version is available.
    const bool newer = compareNumerically(newest, m_runningVersion) > 0;
    if (newer != m_newVersionAvailable) {
        m_newVersionAvailable = newer;
        emit newVersionAvailableChanged();
    }
    Platform::printLine(newer ? QStringLiteral("true") : QStringLiteral("false"));
}

int AppVersionChecker::compareNumerically(const QString &lhs, const QString &rhs)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0, j = 0;
    while (i < lhs.size() && j < rhs.size()) {
        // Where both texts have a digit at this position, the whole digit runs are compared as
        // numbers. "02" against "2" leaves both runs as "2", which are equal.
        if (isDigit(lhs[i]) && isDigit(rhs[j])) {
            const qsizetype iStart = i, jStart = j;
            while (i < lhs.size() && isDigit(lhs[i]))
                ++i;
            while (j < rhs.size() && isDigit(rhs[j]))
                ++j;
            // Compare the runs' values without converting: drop leading zeros, then longer is larger.
            QStringView a = QStringView(lhs).mid(iStart, i - iStart);
            QStringView b = QStringView(rhs).mid(jStart, j - jStart);
            while (a.size() > 1 && a.front() == u'0')
                a = a.mid(1);
            while (b.size() > 1 && b.front() == u'0')
                b = b.mid(1);
            if (a.size() != b.size())
                return a.size() < b.size() ? -1 : 1;
            if (const int c = a.compare(b); c != 0)
                return c < 0 ? -1 : 1;
            continue;
        }
        // Other characters compare by UTF-16 code unit, so '-' (0x2D) orders before '.' (0x2E).
        if (lhs[i] != rhs[j])
            return lhs[i] < rhs[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // Whichever text has more left over orders later. "1.2" against "1.2.1" leaves 0 against 2, so
    // the result is -1.
    const qsizetype leftOver = (lhs.size() - i) - (rhs.size() - j);
    return leftOver == 0 ? 0 : (leftOver < 0 ? -1 : 1);
}

bool AppVersionChecker::looksLikeVersion(const QString &text)
{
    // Accepts one to four dot-separated numbers, optionally followed by '-' or '+' and 1 to 32
    // letters, digits or dots, as in "2.10.1-beta".
    static const QRegularExpression version(QStringLiteral(R"(^\d+(\.\d+){0,3}([-+][0-9A-Za-z.]{1,32})?$)"));
    return version.match(text).hasMatch();
}
