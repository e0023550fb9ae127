#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Environment;

// What a comment's or reply's text view shows, written into the view's text document: the service
// HTML rewritten for display (mentions with the mentioned users' addresses, links recoloured and
// made https), reduced to the markup a comment needs and laid out without loading anything; or the
// plain text when there is no HTML, or when the HTML is longer or nests deeper than ExtensionLimits
// allows. Links open only when they are http, https or mailto. The environment and the document
// are given at creation (QML: required properties) and stay. Main thread only.
class HTMLTextViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    Q_PROPERTY(Environment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged REQUIRED FINAL)
    // The view's text edit's document; the model fills it (the edit's own text stays unset).
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged REQUIRED FINAL)
    Q_PROPERTY(QString htmlText READ htmlText WRITE setHtmlText NOTIFY htmlTextChanged FINAL)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(bool showsRichText READ showsRichText NOTIFY shownChanged FINAL)

public:
    // For QML, which writes the required properties and then completes the model.
    explicit HTMLTextViewModel(QObject *parent = nullptr);
    // Whole at once.
    HTMLTextViewModel(Environment *environment, QQuickTextDocument *textDocument, QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    Environment *environment() const { return m_environment; }
    void setEnvironment(Environment *environment);
    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *textDocument);
    QString htmlText() const { return m_htmlText; }
    void setHtmlText(const QString &htmlText);
    QString text() const { return m_text; }
    void setText(const QString &text);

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
    // Connects once, as soon as the dependencies are in (while QML creates the model, so the view's
    // first layout already has the text); a model completed without them stays inert.
    void wire();
    std::optional<QString> shownRichText() const;
    // Works out what is shown; the document is laid out again only when that changed.
    void update();
    void fillDocument();

    bool m_complete = false;
    bool m_wired = false;
    QPointer<Environment> m_environment;
    QPointer<QQuickTextDocument> m_textDocument;
    QString m_htmlText;
    QString m_text;
    std::optional<QString> m_richText; // the markup shown; none while the plain text is shown
};
