#include "WorkflowExtension/Components/Comments/RichText/HTMLTextViewModel.h"

#include "WorkflowExtension/Components/Comments/RichText/HtmlRestyling.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "Platform/Workspace.h"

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
                                    &HTMLTextViewModel::contentChanged);
    emit environmentChanged();
    emit contentChanged();
}

void HTMLTextViewModel::setHtmlText(const QString &htmlText)
{
    if (m_htmlText == htmlText)
        return;
    m_htmlText = htmlText;
    emit contentChanged();
}

void HTMLTextViewModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit contentChanged();
}

QString HTMLTextViewModel::richText() const
{
    if (m_htmlText.isEmpty())
        return {};
    const auto users = m_environment ? m_environment->usersInComments()->mentionedUsers()
                                     : QList<Halvane::MentionedUser>();
    return withoutActiveContent(htmlRestyling(m_htmlText, users));
}

bool HTMLTextViewModel::openLink(const QString &link) const
{
    const QUrl url(link, QUrl::StrictMode);
    if (!isOpenableCommentLink(url) || !m_environment)
        return false;
    return m_environment->services().workspace.open(url);
}
