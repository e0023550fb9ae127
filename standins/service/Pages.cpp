#include "Pages.h"

#include "Service.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const char *const pageStyle = R"(
  body { margin: 0; font-family: 'DejaVu Sans', sans-serif; background: #f4f5f7; color: #1d1e22; }
  main { max-width: 760px; margin: 0 auto; padding: 32px 24px; }
  h1 { font-size: 24px; margin: 0 0 12px; color: #2fa36b; }
  p { line-height: 1.5; }
)";

// Applied to every text from the request or the service data before it goes into markup.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

Reply page(const QString &title, const QString &body, int status = 200)
{
    // The title is escaped here but the body is inserted as given, so callers escape what they put
    // in it; arg with several arguments fills %1 to %3 in one pass, so a % sequence inside the
    // body is not replaced again.
    const QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                                        "<style>%2</style></head><body><main>%3</main></body></html>")
                             .arg(escaped(title), QString::fromLatin1(pageStyle), body);
    Reply reply = Reply::bytes(html.toUtf8(), "text/html; charset=utf-8");
    // Reply::bytes always gives 200, so the status is set afterwards.
    reply.status = status;
    return reply;
}

// JSON placed inside a <script> element: "<" never appears, so the element cannot be closed early.
QString scriptJson(const QJsonValue &value)
{
    return QString::fromUtf8(jsonText(value)).replace(u'<', QStringLiteral("\\u003c"));
}

Reply embeddedLogin(Service &service, const Call &call)
{
    // The query value is fully percent-decoded before it is checked and escaped.
    const QString applicationId = call.query.queryItemValue(QStringLiteral("application-id"), QUrl::FullyDecoded);
    if (applicationId.isEmpty())
        return page(QStringLiteral("Sign in"), QStringLiteral("<h1>Sign in</h1><p>Missing application id.</p>"), 400);

    QString options;
    const QJsonArray sessions = service.sessions();
    // Each option's value is its index in the sessions array, and the page script uses it to pick
    // that session out of the embedded JSON.
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const QJsonObject user = sessions[i].toObject().value(u"user").toObject();
        options += QStringLiteral("<option value=\"%1\">%2</option>")
                       .arg(i)
                       .arg(escaped(user.value(u"name").toString() + QStringLiteral(" (")
                                    + user.value(u"email").toString() + u')'));
    }
    // arg fills %1 with the escaped application id, %2 with the option elements and %3 with the
    // session JSON.
    const QString html = QStringLiteral(R"(<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title>
<style>
  html, body { height: 100%; margin: 0; }
  body { font-family: 'DejaVu Sans', sans-serif; background: #ffffff; color: #1d1e22;
         display: flex; flex-direction: column; align-items: center; justify-content: center; }
  h1 { font-size: 20px; margin: 0 0 6px; }
  .app { font-size: 11px; color: #8a8b91; margin-bottom: 18px; }
  select { width: 300px; padding: 6px; margin-bottom: 14px; font-size: 13px; }
  #signIn { width: 300px; height: 160px; border: 0; background: #2fa36b; color: #fff; font-size: 18px;
            font-weight: bold; cursor: pointer; }
  .controls { position: absolute; bottom: 8px; font-size: 11px; }
  .controls button { font-size: 11px; }
</style></head><body>
<h1>Sign in to Quorvella</h1>
<div class="app">Application %1</div>
<select id="user">%2</select>
<button id="signIn">Sign in</button>
<div class="controls">Test: <button id="postObject">Post an object</button>
<button id="postInvalid">Post invalid JSON</button></div>
<script type="application/json" id="sessions">%3</script>
<script>
  const sessions = JSON.parse(document.getElementById('sessions').textContent);
  const handler = () => window.webkit.messageHandlers.sessionObtained;
  const chosen = () => sessions[Number(document.getElementById('user').value)];
  document.getElementById('signIn').onclick = () =>
      handler().postMessage(JSON.stringify({ session: chosen() }));
  document.getElementById('postObject').onclick = () => handler().postMessage({ session: chosen() });
  document.getElementById('postInvalid').onclick = () => handler().postMessage('{"session": ');
</script></body></html>)")
                             .arg(escaped(applicationId), options, scriptJson(sessions));
    return Reply::bytes(html.toUtf8(), "text/html; charset=utf-8");
}

} // namespace

QList<Route> pageRoutes(Service &service)
{
    // The handlers capture a pointer to the service, so the service must outlive the routes.
    Service *s = &service;
    const auto open = [](QStringList path, auto handler) {
        // These pages answer no client-script function, so the function stays empty.
        return Route{"GET", std::move(path), Access::Open, {}, handler};
    };
    return {
        open({QStringLiteral("_private"), QStringLiteral("embed-login")},
             [s](const Call &call) { return embeddedLogin(*s, call); }),
        open({}, [](const Call &) {
            return page(QStringLiteral("Quorvella"),
                        QStringLiteral("<h1>Quorvella</h1><p>Your proofs, reviews and approvals.</p>"));
        }),
        open({QStringLiteral("about")}, [](const Call &) {
            return page(QStringLiteral("About Quorvella"),
                        QStringLiteral("<h1>About Quorvella</h1><p>Online proofing for creative teams.</p>"));
        }),
        open({QStringLiteral("proof"), QStringLiteral("video"), QStringLiteral("*")}, [s](const Call &call) {
            // The "*" segment arrives percent-decoded as params[0]; value(0) gives an empty id
            // when it is absent.
            const QString id = call.params.value(0);
            const bool known = s->data().proof(id).has_value();
            // An unknown id still gets a page, with status 404.
            return page(QStringLiteral("Proof"),
                        QStringLiteral("<h1>Proof %1</h1><p>%2</p>")
                            .arg(escaped(id), known ? QStringLiteral("Video proof.") : QStringLiteral("Unknown proof.")),
                        known ? 200 : 404);
        }),
    };
}
