#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/Proof.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CommentsPanelViewModel;
class CommentViewModel;

// The state of one showing of the comments list: the selected comment that all its cards share,
// the two special-message banners (the owners' and the editors'), each shown while it has not
// been closed, the signed-in user is of its audience and the proof's message has text, and the
// cards' view-models. A new list starts with no selection and both banners open. QML makes one per
// showing of the list, with its panel, and it wires itself when its creation completes.
//
// The list builds cards only in and near its view. A card's view-model (its marks, pins, sheets,
// downloads, folds and composer) is kept here by group id: a card dropped out of sight and built
// again gets the same one while it holds something of the user's, and a fresh one otherwise. A
// group that leaves the listed groups takes its view-model along, as a card that leaves a stack
// of cards takes its state. Main thread only.
class CommentsListViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/CommentsPanelViewModel.h")
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/Card/CommentViewModel.h")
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
    // The view-models it keeps go a moment later: cards let go just before may still read them.
    ~CommentsListViewModel() override;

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

    // The view-model of the card of that group, kept or made, for the card `holder`, which owns it
    // from then on (it goes with the card, as the card's own state would); null for an empty id
    // or before the list is complete.
    Q_INVOKABLE CommentViewModel *card(const QString &groupId, QObject *holder);
    // A card of that group is going: the list takes its view-model back when it holds something
    // of the user's and its group is still listed; otherwise it goes with the card.
    Q_INVOKABLE void releaseCard(const QString &groupId);
    // The view-models kept now, for cards shown or holding state.
    Q_INVOKABLE int keptCards() const { return int(m_cards.size()); }

    // The banners' close buttons: the banner stays closed while this list lives.
    Q_INVOKABLE void closeOwnerMessage();
    Q_INVOKABLE void closeEditorMessage();

signals:
    void panelChanged();
    void selectedCommentChanged();
    void bannersChanged();

private:
    void wire();
    void dropCard(const QString &groupId);
    std::optional<QString> signedInUserId() const;
    std::optional<Halvane::Proof> selectedProof() const;

    QPointer<CommentsPanelViewModel> m_panel;
    std::optional<Halvane::CommentEnvelope> m_selectedComment;
    bool m_isShowingOwnerSpecialMessage = true;
    bool m_isShowingEditorSpecialMessage = true;
    bool m_complete = false;
    // Each owned by its card while built, by the list while kept.
    QHash<QString, QPointer<CommentViewModel>> m_cards;
    // The groups whose cards are built now.
    QSet<QString> m_shown;
    // Groups whose rows are being removed from the listed groups.
    QStringList m_leaving;
};
