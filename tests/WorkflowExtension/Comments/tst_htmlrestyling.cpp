/*
 * Data-driven tests of comment rich text: htmlRestyling, which turns mention spans into styled
 * mailto links and gives links a styled https href; sanitizedCommentHtml, which keeps a small set
 * of tags and attributes, drops elements and styles that could load something, mends stray or
 * unclosed tags, and gives no value past ExtensionLimits::maxRichTextDepth; and
 * openableCommentLink, which passes http, https and a bare mailto address. Each _data slot builds
 * rows of input and expected output, and its test slot makes one call per row and compares. The
 * mention and linkOpening helpers build the expected restyled markup, and the sanitizer rows reuse
 * them to show that restyled output passes through unchanged.
 */
#include "WorkflowExtension/Components/Comments/RichText/HtmlRestyling.h"
#include "WorkflowExtension/Components/Comments/RichText/HtmlSanitizer.h"
#include "WorkflowExtension/ExtensionLimits.h"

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
    // An empty e-mail gives an opening with no href at all, the form an unknown mention takes.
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

        // Each MentionedUser starts with a user id and an e-mail; the id is what a span's
        // data-mention-user-id is matched against.
        const QList<MentionedUser> ann{{"u1", "ann@example.com", "c1"}};
        const QList<MentionedUser> twice{{"u1", "first@example.com", "c1"}, {"u1", "second@example.com", "c2"}};
        const QList<MentionedUser> two{{"u1", "ann@example.com", "c1"}, {"u2", "bob@example.com", "c1"}};
        // The e-mail holds double quotes; the expected output turns them into &quot;, so the
        // address stays inside the href value.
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
        // Only a lower-case span whose first attribute is data-mention-user-id and whose content
        // has no line break is restyled; these three rows come back unchanged.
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
        // A href holding &amp;, a capitalised scheme, or an attribute before href leaves the whole
        // tag as it was.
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

    // What reaches the renderer: the markup a comment needs, nothing that can name a resource,
    // rebuilt so that no leftover characters can join into a tag.
    void sanitizer_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ordinary markup kept")
            << "<p>Hi <b>x</b> <i>y</i> <u>z</u><br><a href=\"https://e\">y</a></p><ul><li>one</li><li>two</li></ul>"
            << "<p>Hi <b>x</b> <i>y</i> <u>z</u><br><a href=\"https://e\">y</a></p><ul><li>one</li><li>two</li></ul>";
        QTest::newRow("rewritten mention and link kept as they are")
            << "<p>" + mention("ann@example.com", "u1", "@Ann") + " " + linkOpening + "https://e.com/a?b=1&c=2\">e</a></p>"
            << "<p>" + mention("ann@example.com", "u1", "@Ann") + " " + linkOpening + "https://e.com/a?b=1&c=2\">e</a></p>";
        // The class is dropped and only the mention id stays on the span.
        QTest::newRow("service mention span keeps its id only")
            << "<span class=\"mention\" data-mention-user-id=\"u-alice\">@Alice</span>"
            << "<span data-mention-user-id=\"u-alice\">@Alice</span>";
        // A bare less-than in text becomes &lt; whether a space, letter or digit follows; a bare
        // greater-than is left.
        QTest::newRow("entities and text brackets stay text")
            << "<p>Two cuts &amp; here &lt;check&gt; a < b > c <3</p>"
            << "<p>Two cuts &amp; here &lt;check&gt; a &lt; b > c &lt;3</p>";
        QTest::newRow("implicit paragraph and item ends")
            << "<p>a<p>b<ul><li>c<li>d</ul>" << "<p>a</p><p>b</p><ul><li>c</li><li>d</li></ul>";
        QTest::newRow("unclosed elements closed at the end") << "<b><i>x" << "<b><i>x</i></b>";
        // A stray closing p is dropped; the crossed closing b first closes the open i, so the
        // later closing i has nothing to close and goes.
        QTest::newRow("stray and crossed end tags") << "</p>a<b><i>b</b>c</i>" << "a<b><i>b</i></b>c";

        QTest::newRow("script") << "a<script>alert(1)</script>b" << "ab";
        QTest::newRow("script any case, over lines") << "a<SCRIPT type=x>\nx\n</ScRiPt >b" << "ab";
        QTest::newRow("script content is not markup") << "a<script>if (a<b) x='</p>'</script>b" << "ab";
        // An unclosed style eats all that follows, so only the text before it is left.
        QTest::newRow("unclosed style drops the rest") << "a<style>p { color: red }<b>b</b>" << "a";
        QTest::newRow("title and template content") << "<title>T</title><template><b>x</b></template>c" << "c";
        QTest::newRow("iframe") << "a<iframe src=\"http://x\"></iframe>b" << "ab";
        QTest::newRow("object and embed") << "<object data=\"x\"><embed src=\"y\"></object>c" << "c";
        QTest::newRow("remote image") << "a<img src=\"http://tracker/p.png\">b" << "ab";
        // Removing the inner img must not let the leftover "<im" and "g" join into a new tag; the
        // rest comes out as text.
        QTest::newRow("split tag cannot rejoin") << "a<im<img>g src=\"file:///dev/zero\">b"
                                                 << "ag src=\"file:///dev/zero\">b";
        QTest::newRow("style sheet link") << "<link rel=\"stylesheet\" href=\"http://x/s.css\">t" << "t";
        QTest::newRow("background attributes")
            << "<body background=\"file:///p\"><table background=\"file:///p\"><tr><td background=\"x\">c</td></tr></table></body>"
            << "c";
        // Declarations naming a background or a url are dropped one by one; the remaining ones are
        // kept in order.
        QTest::newRow("background and url styles dropped, colours kept")
            << "<p style=\"background-image: url(file:///p); color: red; background: url(x); font-weight: bold\">t</p>"
            << "<p style=\"color: red; font-weight: bold\">t</p>";
        // A url inside a colour value or spelt with a CSS escape drops that whole declaration.
        QTest::newRow("url hidden in a colour or an escape")
            << "<span style=\"color: url(x); background-color: rgb(1,2,3) url(x); color: \\75rl(x); "
               "text-decoration: underline; font-style: italic\">t</span>"
            << "<span style=\"text-decoration: underline; font-style: italic\">t</span>";
        QTest::newRow("other attributes dropped")
            << "<a href=\"https://e\" onclick=\"x()\" src=\"y\" target=\"_blank\"><b id=\"z\" background=\"q\">t</b></a>"
            << "<a href=\"https://e\"><b>t</b></a>";
        // href survives only on a, and of repeated hrefs only the first.
        QTest::newRow("href only on links, first of a repeat")
            << "<p href=\"x\"><a href=\"https://1\" href=\"https://2\">t</a></p>" << "<p><a href=\"https://1\">t</a></p>";
        // A single-quoted value is written back in double quotes with its quote and angle brackets
        // escaped, so it cannot end early.
        QTest::newRow("quote in a value cannot end it")
            << "<a href='https://e/\"><img src=x>'>t</a>" << "<a href=\"https://e/&quot;&gt;&lt;img src=x&gt;\">t</a>";
        QTest::newRow("quoted greater-than stays inside the tag")
            << "<b title=\"a>b\">t</b>" << "<b>t</b>";
        QTest::newRow("comments, declarations, processing") << "<!DOCTYPE html><!-- <img src=x> -->a<?php x ?>b<!-->c"
                                                             << "abc";
        // An unfinished tag at the end is dropped and the open b is closed.
        QTest::newRow("unfinished tag at the end dropped") << "a<b>b<img src=\"file:///p" << "a<b>b</b>";
        QTest::newRow("svg and math dropped, text kept")
            << "<svg><image href=\"file:///p\"/><text>s</text></svg><math><mi>m</mi></math>" << "sm";
    }

    void sanitizer()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        const std::optional<QString> sanitized = sanitizedCommentHtml(html);
        // Every row here is within the depth cap, so a value must come back.
        QVERIFY(sanitized);
        QCOMPARE(*sanitized, expected);
    }

    // Deeper than the cap: no markup at all (the view shows the plain text); at the cap: kept.
    void nestingDepth_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("levelsEach"); // kept elements each repetition opens
        QTest::newRow("bold") << "<b>" << "</b>" << 1;
        QTest::newRow("lists") << "<ul><li>" << "</li></ul>" << 2;
        QTest::newRow("quotes, never closed") << "<blockquote>" << "" << 1;
        QTest::newRow("dropped tables do not count") << "<table><tr><td>" << "</td></tr></table>" << 0;
    }

    void nestingDepth()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(int, levelsEach);
        const auto nested = [&](int times) { return open.repeated(times) + "x" + close.repeated(times); };
        // With a cap of N, bold gets N repetitions and lists N/2 (integer division), so N = 7
        // gives 3 list repetitions, 6 levels; dropped tables get 1000.
        const int atCap = levelsEach > 0 ? ExtensionLimits::maxRichTextDepth / levelsEach : 1000;
        QVERIFY(sanitizedCommentHtml(nested(atCap)));
        // One more repetition passes the cap, with lists 2 × (3 + 1) = 8 > 7 for N = 7, and must
        // yield no value; only the table row, which adds no kept levels, still gets one.
        QCOMPARE(sanitizedCommentHtml(nested(atCap + 1)).has_value(), levelsEach == 0);
    }

    void openableLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("https") << "https://e.com/x?a=1#f" << "https://e.com/x?a=1#f";
        QTest::newRow("http") << "http://e.com" << "http://e.com";
        QTest::newRow("mailto") << "mailto:a@b.c" << "mailto:a@b.c";
        // The scheme is lower-cased while the address keeps its case.
        QTest::newRow("mailto capitals") << "MAILTO:Ann@B.c" << "mailto:Ann@B.c";
        // Any query, an encoded query, or a second recipient is cut, leaving just the first
        // address.
        QTest::newRow("mailto attachment dropped") << "mailto:a@b.c?attach=/home/u/.ssh/id_rsa" << "mailto:a@b.c";
        QTest::newRow("mailto headers and body dropped") << "mailto:a@b.c?subject=x&body=y&bcc=z@e.f" << "mailto:a@b.c";
        QTest::newRow("mailto encoded query dropped") << "mailto:a@b.c%3Fattach=%2Fetc%2Fpasswd" << "mailto:a@b.c";
        QTest::newRow("mailto second recipient dropped") << "mailto:a@b.c,evil@e.f" << "mailto:a@b.c";
        // A mailto with no address left after cutting is refused.
        QTest::newRow("mailto without address") << "mailto:?attach=/etc/passwd" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("custom scheme") << "quorvella://x" << "";
        QTest::newRow("no scheme") << "e.com" << "";
    }

    void openableLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        const std::optional<QUrl> link = openableCommentLink(QUrl(url));
        // A refused link, no value, compares as the empty string the table uses.
        QCOMPARE(link ? link->toString() : QString(), opened);
    }
};

QTEST_GUILESS_MAIN(TestHtmlRestyling)
#include "tst_htmlrestyling.moc"
