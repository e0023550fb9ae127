#include "HTMLTextViewModel.h"

#include "WorkflowExtension/Components/GivenOnce.h"

#include "HtmlRestyling.h"
#include "HtmlSanitizer.h"
#include "InertHtml.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/ExtensionLimits.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "Platform/Workspace.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// Reviewers' text is shown in the order it was written, as names are (Platform::visibleText()): an
// override in a comment would reverse the rest of its paragraph, a link's text or a time among it.
// Done on the document, so that characters the markup spells as references count too.
void showReorderingVisibly(QTextDocument *document)
{
    static const QRegularExpression reordering(QStringLiteral("[\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    for (QTextCursor found = document->find(reordering); !found.isNull(); found = document->find(reordering, found))
        found.insertText(QStringLiteral("_"));
}

} // namespace

HTMLTextViewModel::HTMLTextViewModel(QObject *parent) : QObject(parent) {}

HTMLTextViewModel::HTMLTextViewModel(Environment *environment, QQuickTextDocument *textDocument, QObject *parent)
    : QObject(parent), m_environment(environment), m_textDocument(textDocument)
{
    componentComplete();
}

void HTMLTextViewModel::componentComplete()
{
    m_complete = true;
    wire();
    if (!m_environment)
        warnMissingDependency(this, "environment");
    else if (!m_textDocument)
        warnMissingDependency(this, "textDocument");
}

void HTMLTextViewModel::wire()
{
    if (m_wired || !m_environment || !m_textDocument)
        return;
    m_wired = true;
    // Mentions gain their addresses once the panel has looked the users up.
    connect(m_environment->usersInComments(), &UsersInComments::mentionedUsersChanged, this,
            &HTMLTextViewModel::update);
    m_richText = shownRichText();
    fillDocument();
    if (m_richText)
        emit shownChanged();
}

void HTMLTextViewModel::setEnvironment(Environment *environment)
{
    if (writeGivenOnce(this, m_complete || m_wired, m_environment, environment, "environment")) {
        emit environmentChanged();
        wire();
    }
}

void HTMLTextViewModel::setTextDocument(QQuickTextDocument *textDocument)
{
    if (writeGivenOnce(this, m_complete || m_wired, m_textDocument, textDocument, "textDocument")) {
        emit textDocumentChanged();
        wire();
    }
}

void HTMLTextViewModel::setHtmlText(const QString &htmlText)
{
    if (m_htmlText == htmlText)
        return;
    m_htmlText = htmlText;
    emit htmlTextChanged();
    update();
}

void HTMLTextViewModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    if (m_wired && !m_richText)
        fillDocument();
}

std::optional<QString> HTMLTextViewModel::shownRichText() const
{
    // The rewrite's patterns are not linear in the worst case: the length is bounded before them.
    if (m_htmlText.isEmpty() || m_htmlText.size() > ExtensionLimits::maxRichTextLength)
        return std::nullopt;
    std::optional<QString> shown =
        sanitizedCommentHtml(htmlRestyling(m_htmlText, m_environment->usersInComments()->mentionedUsers()));
    if (shown && shown->size() > ExtensionLimits::maxRichTextLength)
        return std::nullopt;
    return shown;
}

void HTMLTextViewModel::update()
{
    if (!m_wired)
        return;
    std::optional<QString> shown = shownRichText();
    if (shown == m_richText)
        return;
    m_richText = std::move(shown);
    fillDocument();
    emit shownChanged();
}

void HTMLTextViewModel::fillDocument()
{
    // The edit may be gone before the model on teardown.
    if (!m_textDocument)
        return;
    QTextDocument *document = m_textDocument->textDocument();
    if (m_richText)
        setInertHtml(document, *m_richText);
    else
        document->setPlainText(m_text);
    showReorderingVisibly(document);
}

bool HTMLTextViewModel::openLink(const QString &link) const
{
    const std::optional<QUrl> url = openableCommentLink(QUrl(link, QUrl::StrictMode));
    if (!url || !m_wired)
        return false;
    return m_environment->services().workspace.open(*url);
}
