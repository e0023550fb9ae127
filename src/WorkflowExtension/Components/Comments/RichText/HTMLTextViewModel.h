#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class Environment;

// What a comment's or reply's text view shows: the service HTML rewritten for display (mentions
// with the mentioned users' addresses, links recoloured and made https) with everything that could
// load or run removed, or the plain text when there is no HTML. Links open only when they are
// http, https or mailto. Main thread only.
class HTMLTextViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    Q_PROPERTY(Environment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged FINAL)
    Q_PROPERTY(QString htmlText READ htmlText WRITE setHtmlText NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool showsRichText READ showsRichText NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString richText READ richText NOTIFY contentChanged FINAL)

public:
    explicit HTMLTextViewModel(QObject *parent = nullptr);

    Environment *environment() const { return m_environment; }
    void setEnvironment(Environment *environment);
    QString htmlText() const { return m_htmlText; }
    void setHtmlText(const QString &htmlText);
    QString text() const { return m_text; }
    void setText(const QString &text);

    bool showsRichText() const { return !m_htmlText.isEmpty(); }
    QString richText() const;

    // A link in the text was clicked: opened through the desktop when it may be; false otherwise.
    Q_INVOKABLE bool openLink(const QString &link) const;

signals:
    void environmentChanged();
    void contentChanged();

private:
    QPointer<Environment> m_environment;
    QMetaObject::Connection m_usersConnection;
    QString m_htmlText;
    QString m_text;
};
