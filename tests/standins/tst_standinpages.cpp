// The stand-in service's web pages: the embedded login page and the web application's pages.
#include "standins/ServiceProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

class TestStandinPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }

    void pages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contains");
        QTest::newRow("login") << "/_private/embed-login/?application-id=abc%3AQVFC&disable-auto-login" << 200
                               << "Application abc:QVFC";
        QTest::newRow("login without id") << "/_private/embed-login/?disable-auto-login" << 400 << "Missing application id";
        QTest::newRow("start page") << "/" << 200 << "Quorvella";
        QTest::newRow("about") << "/about" << 200 << "About Quorvella";
        QTest::newRow("proof") << "/proof/video/p-1001" << 200 << "Proof p-1001";
        QTest::newRow("unknown proof") << "/proof/video/p-none" << 404 << "Unknown proof";
        // The id in the path decodes to a bold tag, which must come back escaped in the not-found
        // page rather than as markup.
        QTest::newRow("id is escaped") << "/proof/video/%3Cb%3E" << 404 << "Proof &lt;b&gt;";
    }
    void pages()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, contains);
        const auto reply = m_service.request("GET", path);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.contentType.startsWith("text/html"));
        QVERIFY2(QString::fromUtf8(reply.body).contains(contains), reply.body.constData());
    }

    // The page carries the fixture sessions with working tokens, inside a script element it
    // cannot break out of, and posts the chosen one as JSON text.
    void loginPageCarriesUsableSessions()
    {
        const QString html = QString::fromUtf8(
            m_service.request("GET", "/_private/embed-login/?application-id=x&disable-auto-login").body);
        const QRegularExpression element(R"(<script type="application/json" id="sessions">(.*?)</script>)",
                                         QRegularExpression::DotMatchesEverythingOption);
        const auto match = element.match(html);
        QVERIFY(match.hasMatch());
        // Any '<' inside would let the data close the script element, so the JSON must carry it
        // escaped.
        QVERIFY(!match.captured(1).contains(u'<'));
        const QJsonArray sessions = QJsonDocument::fromJson(match.captured(1).toUtf8()).array();
        QCOMPARE(sessions.size(), 5);
        // The first embedded session must be the first fixture user's, with the same token the
        // service hands out for that user.
        QCOMPARE(sessions[0].toObject().value("token").toString().toUtf8(), m_service.token("u-alice"));
        QVERIFY(html.contains("postMessage(JSON.stringify({ session: chosen() }))"));
    }

private:
    StandinTesting::ServiceProcess m_service;
};

QTEST_MAIN(TestStandinPages)
#include "tst_standinpages.moc"
