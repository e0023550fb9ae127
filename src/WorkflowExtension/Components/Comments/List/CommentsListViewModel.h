#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/Proof.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CommentsPanelViewModel;

// The state of one showing of the comments list: the selected comment that all its cards share,
// and the two special-message banners (the owners' and the editors'), each shown while it has not
// been closed, the signed-in user is of its audience and the proof's message has text. A new list
// starts with no selection and both banners open. QML makes one per showing of the list, with its
// panel, and it wires itself when its creation completes. Main thread only.
class CommentsListViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/CommentsPanelViewModel.h")
    // Written once, at creation.
    Q_PROPERTY(CommentsPanelViewModel *panel READ panel WRITE setPanel NOTIFY panelChanged REQUIRED FINAL)
    Q_PROPERTY(QString selectedCommentId READ selectedCommentId NOTIFY selectedCommentChanged FINAL)
    Q_PROPERTY(bool showsOwnerMessage READ showsOwnerMessage NOTIFY bannersChanged FINAL)
    Q_PROPERTY(bool showsEditorMessage READ showsEditorMessage NOTIFY bannersChanged FINAL)
    Q_PROPERTY(QString ownerMessage READ ownerMessage NOTIFY bannersChanged FINAL)
    Q_PROPERTY(QString editorMessage READ editorMessage NOTIFY bannersChanged FINAL)

public:
    explicit CommentsListViewModel(QObject *parent = nullptr);
    // The panel outlives the list.
    explicit CommentsListViewModel(CommentsPanelViewModel &panel, QObject *parent = nullptr);

    CommentsPanelViewModel *panel() const { return m_panel; }
    // Taken before completion only; a later write is refused with a warning.
    void setPanel(CommentsPanelViewModel *panel);

    void classBegin() override {}
    void componentComplete() override;

    const std::optional<Halvane::CommentEnvelope> &selectedComment() const { return m_selectedComment; }
    // Every card's selection goes through here; announced when the value differs.
    void setSelectedComment(const std::optional<Halvane::CommentEnvelope> &comment);
    QString selectedCommentId() const { return m_selectedComment ? m_selectedComment->id : QString(); }

    bool showsOwnerMessage() const;
    bool showsEditorMessage() const;
    QString ownerMessage() const;
    QString editorMessage() const;

    // The banners' close buttons: the banner stays closed while this list lives.
    Q_INVOKABLE void closeOwnerMessage();
    Q_INVOKABLE void closeEditorMessage();

signals:
    void panelChanged();
    void selectedCommentChanged();
    void bannersChanged();

private:
    void wire();
    std::optional<QString> signedInUserId() const;
    std::optional<Halvane::Proof> selectedProof() const;

    QPointer<CommentsPanelViewModel> m_panel;
    std::optional<Halvane::CommentEnvelope> m_selectedComment;
    bool m_isShowingOwnerSpecialMessage = true;
    bool m_isShowingEditorSpecialMessage = true;
    bool m_complete = false;
};
