#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Environment;

// What a comment's or reply's text view shows, written into the view's text document: the service
// HTML rewritten for display (mentions with the mentioned users' addresses, links recoloured and
// made https), reduced to the markup a comment needs and laid out without loading anything; or the
// plain text when there is no HTML, or when the HTML is longer or nests deeper than ExtensionLimits
// allows. Links open only when they are http, https or mailto. Main thread only.
class HTMLTextViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    Q_PROPERTY(Environment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged FINAL)
    Q_PROPERTY(QString htmlText READ htmlText WRITE setHtmlText NOTIFY htmlTextChanged FINAL)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    // The view's text edit's document; the model fills it (the edit's own text stays unset).
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged FINAL)
    Q_PROPERTY(bool showsRichText READ showsRichText NOTIFY shownChanged FINAL)

public:
    explicit HTMLTextViewModel(QObject *parent = nullptr);

    Environment *environment() const { return m_environment; }
    void setEnvironment(Environment *environment);
    QString htmlText() const { return m_htmlText; }
    void setHtmlText(const QString &htmlText);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *textDocument);

    bool showsRichText() const { return m_richText.has_value(); }

    // A link in the text was clicked: opened through the desktop when it may be; false otherwise.
    Q_INVOKABLE bool openLink(const QString &link) const;

signals:
    void environmentChanged();
    void htmlTextChanged();
    void textChanged();
    void textDocumentChanged();
    void shownChanged();

private:
    std::optional<QString> shownRichText() const;
    // Works out what is shown; the document is laid out again only when that changed.
    void update();
    void fillDocument();

    QPointer<Environment> m_environment;
    QMetaObject::Connection m_usersConnection;
    QString m_htmlText;
    QString m_text;
    QPointer<QQuickTextDocument> m_textDocument;
    std::optional<QString> m_richText; // the markup shown; none while the plain text is shown
};
