#include "HTMLTextViewModel.h"

#include "HtmlRestyling.h"
#include "HtmlSanitizer.h"
#include "InertHtml.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/ExtensionLimits.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "Platform/Workspace.h"

#include <QTextDocument>
#include <QUrl>

HTMLTextViewModel::HTMLTextViewModel(QObject *parent) : QObject(parent) {}

void HTMLTextViewModel::setEnvironment(Environment *environment)
{
    if (m_environment == environment)
        return;
    disconnect(m_usersConnection);
    m_environment = environment;
    // Mentions gain their addresses once the panel has looked the users up.
    if (environment)
        m_usersConnection = connect(environment->usersInComments(), &UsersInComments::mentionedUsersChanged, this,
                                    &HTMLTextViewModel::update);
    emit environmentChanged();
    update();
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
    if (!m_richText)
        fillDocument();
}

void HTMLTextViewModel::setTextDocument(QQuickTextDocument *textDocument)
{
    if (m_textDocument == textDocument)
        return;
    m_textDocument = textDocument;
    emit textDocumentChanged();
    fillDocument();
}

std::optional<QString> HTMLTextViewModel::shownRichText() const
{
    // The rewrite's patterns are not linear in the worst case: the length is bounded before them.
    if (m_htmlText.isEmpty() || m_htmlText.size() > ExtensionLimits::maxRichTextLength)
        return std::nullopt;
    const auto users = m_environment ? m_environment->usersInComments()->mentionedUsers()
                                     : QList<Halvane::MentionedUser>();
    std::optional<QString> shown = sanitizedCommentHtml(htmlRestyling(m_htmlText, users));
    if (shown && shown->size() > ExtensionLimits::maxRichTextLength)
        return std::nullopt;
    return shown;
}

void HTMLTextViewModel::update()
{
    std::optional<QString> shown = shownRichText();
    if (shown == m_richText)
        return;
    m_richText = std::move(shown);
    fillDocument();
    emit shownChanged();
}

void HTMLTextViewModel::fillDocument()
{
    if (!m_textDocument)
        return;
    QTextDocument *document = m_textDocument->textDocument();
    if (m_richText)
        setInertHtml(document, *m_richText);
    else
        document->setPlainText(m_text);
}

bool HTMLTextViewModel::openLink(const QString &link) const
{
    const std::optional<QUrl> url = openableCommentLink(QUrl(link, QUrl::StrictMode));
    if (!url || !m_environment)
        return false;
    return m_environment->services().workspace.open(*url);
}
