// The comment text view offscreen on hostile HTML: for each sample, the time from setting the
// comment's HTML to the painted frame (rewrite, sanitising, layout, paint), against a goal of one
// second each; and the sanitiser alone on 1 and 4 MB, whose time must grow with the length, not
// faster. Run by hand (offscreen by default); the figures go to standard error, the view's own
// lines to standard output:
//     bench_richtext > /dev/null

#include "BenchReport.h"
#include "QuickSetup.h"

#include "WorkflowExtension/Components/Comments/RichText/HtmlSanitizer.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/ExtensionLimits.h"

#include "Support/FakeServices.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

QString nested(const QString &open, const QString &close, int times)
{
    return open.repeated(times) + QStringLiteral("x") + close.repeated(times);
}

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The best of several runs of each piece of work, timed in turn: a ratio of two figures of a few
// milliseconds swings with whatever else runs, and a busy machine only ever adds to a run.
std::pair<double, double> bestMilliseconds(const std::function<void()> &first, const std::function<void()> &second)
{
    double bestFirst = 0;
    double bestSecond = 0;
    for (int i = 0; i < 5; ++i) {
        const double a = milliseconds(first);
        const double b = milliseconds(second);
        bestFirst = i == 0 ? a : std::min(bestFirst, a);
        bestSecond = i == 0 ? b : std::min(bestSecond, b);
    }
    return {bestFirst, bestSecond};
}

} // namespace

int main(int argc, char **argv)
{
    Bench::quickSetup();
    QGuiApplication app(argc, argv);

    // As many copies of `unit` as fit under the length cap.
    const auto upToCap = [](const QString &unit) { return unit.repeated(ExtensionLimits::maxRichTextLength / unit.size()); };
    const std::vector<std::pair<const char *, QString>> samples{
        {"1 MB of unclosed styles", QStringLiteral("<style>a{}").repeated(1 << 17)},
        {"1 MB of unclosed scripts", QStringLiteral("<script>x=1;").repeated(1 << 17)},
        {"1 MB of elements", QStringLiteral("<b>x</b><i>y</i>").repeated(1 << 16)},
        {"100,000 nested bold", nested(QStringLiteral("<b>"), QStringLiteral("</b>"), 100000)},
        {"20 nested tables", nested(QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>"), 20)},
        {"50 nested tables", nested(QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>"), 50)},
        {"lists nested to the depth cap",
         nested(QStringLiteral("<ul><li>"), QStringLiteral("</li></ul>"), ExtensionLimits::maxRichTextDepth / 2)},
        {"small elements up to the length cap", upToCap(QStringLiteral("<b>x</b> "))},
        {"formats without spaces up to the cap", upToCap(QStringLiteral("<b>x</b><i>y</i>"))},
        {"line breaks up to the length cap", upToCap(QStringLiteral("x<br>"))},
        {"list items up to the length cap", upToCap(QStringLiteral("<li>x</li>"))},
        {"paragraphs up to the length cap", upToCap(QStringLiteral("<p>A line of a long comment.</p>"))},
    };

    FakeServices fakes;
    Environment environment(fakes.services);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quorvella.Extension\n"
                      "Window { id: w; width: 420; height: 800; visible: true\n"
                      "  required property Environment environment\n  property string html\n"
                      "  HTMLTextView { width: 420; environment: w.environment; htmlText: w.html; text: \"plain\" } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/richtext.qml")));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{"environment", QVariant::fromValue(&environment)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    window->grabWindow();

    Bench::Report report(stderr);
    for (const auto &[name, html] : samples) {
        const double ms = milliseconds([&] {
            window->setProperty("html", html);
            window->grabWindow();
        });
        report.atMost(QStringLiteral("view, HTML set to painted frame: %1").arg(QLatin1String(name)), ms, 1000, "ms");
        window->setProperty("html", QString());
    }

    // Linear: four times the input costs about four times the time, never sixteen.
    for (const auto &[name, html] : samples) {
        if (html.size() < (1 << 19))
            continue;
        const QString what = QStringLiteral("sanitiser, 4 MB against 1 MB: %1").arg(QLatin1String(name));
        if (!sanitizedCommentHtml(html)) {
            const double refused = milliseconds([&] { (void)sanitizedCommentHtml(html); });
            report.reference(what, QStringLiteral("refused as too deep in %1 ms").arg(refused, 0, 'f', 2));
            continue;
        }
        const QString four = html.repeated(4);
        const auto [one, quadruple] = bestMilliseconds([&] { (void)sanitizedCommentHtml(html); },
                                                       [&] { (void)sanitizedCommentHtml(four); });
        report.atMost(what, quadruple / std::max(one, 1.0), 6, "times",
                      QStringLiteral("1 MB %1 ms, 4 MB %2 ms").arg(one, 0, 'f', 1).arg(quadruple, 0, 'f', 1));
    }
    return report.finish();
}
