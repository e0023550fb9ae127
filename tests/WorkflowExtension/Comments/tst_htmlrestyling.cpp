#include "WorkflowExtension/Components/Comments/RichText/HtmlRestyling.h"

#include <QTest>
#include <QUrl>

using Halvane::MentionedUser;

namespace {

// Plain literals: moc misreads a raw string that holds a '#'.
const QString mentionStyle =
    QStringLiteral("style=\"background-color: rgba(19,139,59,.5); text-decoration: none; color: #EEEEEE\"");
// What a mention becomes: its "<span" replaced, its attribute and content kept.
QString mention(const QString &email, const QString &userId, const QString &content)
{
    const QString opening = email.isEmpty() ? QStringLiteral("<a ") : "<a href=\"mailto:" + email + "\" ";
    return opening + mentionStyle + " data-mention-user-id=\"" + userId + "\">" + content + "</a>";
}

const QString linkOpening = QStringLiteral("<a style=\"color: #138b3b; text-decoration: none\" href=\"");

} // namespace

class TestHtmlRestyling : public QObject
{
    Q_OBJECT

private slots:
    void rewrite_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<MentionedUser>>("users");
        QTest::addColumn<QString>("expected");

        const QList<MentionedUser> ann{{"u1", "ann@example.com", "c1"}};
        const QList<MentionedUser> twice{{"u1", "first@example.com", "c1"}, {"u1", "second@example.com", "c2"}};
        const QList<MentionedUser> two{{"u1", "ann@example.com", "c1"}, {"u2", "bob@example.com", "c1"}};
        const QList<MentionedUser> hostile{{"u1", "x\" onmouseover=\"alert(1)@e.com", "c1"}};

        QTest::newRow("plain text stays") << "<p>Hello <b>there</b></p>" << ann << "<p>Hello <b>there</b></p>";
        QTest::newRow("known mention mails the user")
            << "<p><span data-mention-user-id=\"u1\">@Ann</span> look</p>" << ann
            << "<p>" + mention("ann@example.com", "u1", "@Ann") + " look</p>";
        QTest::newRow("unknown mention has no address")
            << "<span data-mention-user-id=\"u9\">@Who</span>" << ann
            << mention({}, "u9", "@Who");
        QTest::newRow("first entry of a repeated id wins")
            << "<span data-mention-user-id=\"u1\">@A</span>" << twice
            << mention("first@example.com", "u1", "@A");
        QTest::newRow("two mentions, each its own user")
            << "<span data-mention-user-id=\"u1\">@A</span> and <span data-mention-user-id=\"u2\">@B</span>" << two
            << mention("ann@example.com", "u1", "@A") + " and " + mention("bob@example.com", "u2", "@B");
        QTest::newRow("e-mail cannot break out of its attribute")
            << "<span data-mention-user-id=\"u1\">@A</span>" << hostile
            << mention("x&quot; onmouseover=&quot;alert(1)@e.com", "u1", "@A");
        QTest::newRow("mention across a line break stays a span")
            << "<span data-mention-user-id=\"u1\">@A\nB</span>" << ann << "<span data-mention-user-id=\"u1\">@A\nB</span>";
        QTest::newRow("other attribute first stays a span")
            << "<span class=\"m\" data-mention-user-id=\"u1\">@A</span>" << ann
            << "<span class=\"m\" data-mention-user-id=\"u1\">@A</span>";
        QTest::newRow("upper-case tag stays") << "<SPAN data-mention-user-id=\"u1\">@A</SPAN>" << ann
                                              << "<SPAN data-mention-user-id=\"u1\">@A</SPAN>";

        QTest::newRow("http forced to https") << "<a href=\"http://example.com/a?b=1\">x</a>" << ann
                                              << linkOpening + "https://example.com/a?b=1\">x</a>";
        QTest::newRow("no scheme gets https") << "<a href=\"example.org\">x</a>" << ann
                                              << linkOpening + "https://example.org\">x</a>";
        QTest::newRow("www kept, further attributes kept")
            << "<a href=\"https://www.example.com/p\" target=\"_blank\">x</a>" << ann
            << linkOpening + "https://www.example.com/p\" target=\"_blank\">x</a>";
        QTest::newRow("escaped ampersand left alone") << "<a href=\"http://e.com/?a=1&amp;b=2\">x</a>" << ann
                                                      << "<a href=\"http://e.com/?a=1&amp;b=2\">x</a>";
        QTest::newRow("capitals left alone") << "<a href=\"HTTP://E.COM\">x</a>" << ann
                                             << "<a href=\"HTTP://E.COM\">x</a>";
        QTest::newRow("attribute before href left alone") << "<a class=\"c\" href=\"http://e.com\">x</a>" << ann
                                                          << "<a class=\"c\" href=\"http://e.com\">x</a>";
        QTest::newRow("mention and link")
            << "<span data-mention-user-id=\"u1\">@A</span> see <a href=\"http://e.com\">e</a>" << ann
            << mention("ann@example.com", "u1", "@A") + " see " + linkOpening
                   + "https://e.com\">e</a>";
    }

    void rewrite()
    {
        QFETCH(QString, html);
        QFETCH(QList<MentionedUser>, users);
        QFETCH(QString, expected);
        QCOMPARE(htmlRestyling(html, users), expected);
    }

    void activeContentIsDropped_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("script") << "a<script>alert(1)</script>b" << "ab";
        QTest::newRow("script any case, over lines") << "a<SCRIPT type=x>\nx\n</ScRiPt >b" << "ab";
        QTest::newRow("iframe") << "a<iframe src=\"http://x\"></iframe>b" << "ab";
        QTest::newRow("object and embed") << "<object data=\"x\"><embed src=\"y\"></object>c" << "c";
        QTest::newRow("remote image") << "a<img src=\"http://tracker/p.png\">b" << "ab";
        QTest::newRow("style sheet link") << "<link rel=\"stylesheet\" href=\"http://x/s.css\">t" << "t";
        QTest::newRow("ordinary markup kept") << "<p><b>x</b> <a href=\"https://e\">y</a></p>"
                                              << "<p><b>x</b> <a href=\"https://e\">y</a></p>";
    }

    void activeContentIsDropped()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(withoutActiveContent(html), expected);
    }

    void openableLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://e.com/x" << true;
        QTest::newRow("http") << "http://e.com" << true;
        QTest::newRow("mailto") << "mailto:a@b.c" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "quorvella://x" << false;
        QTest::newRow("no scheme") << "e.com" << false;
    }

    void openableLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(isOpenableCommentLink(QUrl(url)), openable);
    }
};

QTEST_GUILESS_MAIN(TestHtmlRestyling)
#include "tst_htmlrestyling.moc"
