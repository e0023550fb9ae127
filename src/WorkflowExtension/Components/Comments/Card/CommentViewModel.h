#pragma once

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsHost.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include "Platform/VisibleText.h"

class Environment;
class ReplyCommentViewModel;
class ReplyRowsModel;

// One comment group's main comment, for its card, its comment view, its reply rows and its reply
// composer: the group as the panel lists it; whether the card is selected (the list's selected
// comment equals the main comment, every field compared) and the tap that selects it and moves
// the editor's playhead to the comment; whether replies may be written; the header (marks,
// author, time line), the text, and the row of attachments, pins, range and agrees.
//
// It holds what the user changes while the card stays in the list: the mark shown, the pin, the
// range end, the attachments sheet and download. Ticking Done shows the mark at once and asks the
// service; the state the service reports is written into the panel's group. Pin and range
// changes select the card and move the playhead.
//
// It also holds what the card's replies and composer hold (folds, their sheets and downloads, an
// open composer and its send), so that a card dropped by the list while out of sight and made
// again shows the same: the list keeps the model while it holds any of that (holdsUserState()).
//
// The panel, the list and the group's key are given at creation (QML: required properties) and
// stay; the services come from the panel's environment. Main thread only.
class CommentViewModel : public AttachmentsHost, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/Reply/ReplyViewModel.h")
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/Reply/ReplyCommentViewModel.h")
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    // The panel (its groups, write-back, environment), the list (its selected comment), the group's key.
    Q_PROPERTY(CommentsPanelViewModel *panel READ panel WRITE setPanel NOTIFY bindingsChanged REQUIRED FINAL)
    Q_PROPERTY(CommentsListViewModel *list READ list WRITE setList NOTIFY bindingsChanged REQUIRED FINAL)
    Q_PROPERTY(QString groupId READ groupId WRITE setGroupId NOTIFY bindingsChanged REQUIRED FINAL)

    Q_PROPERTY(Environment *environment READ environment NOTIFY bindingsChanged FINAL)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged FINAL)
    Q_PROPERTY(bool canReply READ canReply NOTIFY canReplyChanged FINAL)
    Q_PROPERTY(int replyCount READ replyCount NOTIFY groupChanged FINAL)
    // The replies as rows, for the reply views.
    Q_PROPERTY(ReplyRowsModel *replyRows READ replyRows CONSTANT FINAL)
    // The reply composer while replies may be written, made when first asked for; one that stops
    // being allowed goes, and the next starts afresh. Null while replies are not allowed.
    Q_PROPERTY(ReplyCommentViewModel *composer READ composer NOTIFY composerChanged FINAL)

    Q_PROPERTY(QString authorEmail READ authorEmail NOTIFY groupChanged FINAL)
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY groupChanged FINAL)
    Q_PROPERTY(QString htmlText READ htmlText NOTIFY groupChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY groupChanged FINAL)
    Q_PROPERTY(bool hasPins READ hasPins NOTIFY groupChanged FINAL)
    Q_PROPERTY(QString pinTimeText READ pinTimeText NOTIFY pinChanged FINAL)
    Q_PROPERTY(QString ageText READ ageText NOTIFY groupChanged FINAL)

    Q_PROPERTY(bool todoChecked READ todoChecked NOTIFY commentStateChanged FINAL)
    Q_PROPERTY(bool doneChecked READ doneChecked NOTIFY commentStateChanged FINAL)
    Q_PROPERTY(bool doneDisabled READ doneDisabled NOTIFY doneDisabledChanged FINAL)

    Q_PROPERTY(int attachmentCount READ attachmentCount NOTIFY groupChanged FINAL)
    Q_PROPERTY(QString attachmentsLabel READ attachmentsLabel NOTIFY groupChanged FINAL)
    Q_PROPERTY(int attachmentsLabelWidth READ attachmentsLabelWidth NOTIFY groupChanged FINAL)
    Q_PROPERTY(int attachmentsSheetWidth READ attachmentsSheetWidth NOTIFY groupChanged FINAL)

    Q_PROPERTY(bool showsPinsRow READ showsPinsRow NOTIFY groupChanged FINAL)
    Q_PROPERTY(QString pinCounterText READ pinCounterText NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool previousPinEnabled READ previousPinEnabled NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool nextPinEnabled READ nextPinEnabled NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool showsRangePair READ showsRangePair NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool isRangeStart READ isRangeStart NOTIFY pinChanged FINAL)
    Q_PROPERTY(int agreeCount READ agreeCount NOTIFY groupChanged FINAL)

public:
    // For QML, which writes the required properties and then completes the model.
    explicit CommentViewModel(QObject *parent = nullptr);
    // Whole at once.
    CommentViewModel(CommentsPanelViewModel *panel, CommentsListViewModel *list, const QString &groupId,
                     QObject *parent = nullptr);
    ~CommentViewModel() override;

    void classBegin() override {}
    void componentComplete() override;

    CommentsPanelViewModel *panel() const { return m_panel; }
    void setPanel(CommentsPanelViewModel *panel);
    CommentsListViewModel *list() const { return m_list; }
    void setList(CommentsListViewModel *list);
    QString groupId() const { return m_groupId; }
    void setGroupId(const QString &groupId);

    // The panel's environment; none before the panel is given.
    Environment *environment() const;
    ReplyRowsModel *replyRows() const { return m_replyRows; }
    ReplyCommentViewModel *composer();

    // Whether a card made anew would lose something of the user's: a pin or range step, a mark
    // not yet answered or differing from the record, an open sheet, a download, an open or busy
    // composer, or a reply's fold, sheet or download.
    bool holdsUserState() const;

    // The group as last listed; an empty group before the model is complete.
    const Halvane::CommentGroup &group() const { return m_group; }
    const Halvane::CommentEnvelope &comment() const { return m_group.mainComment; }
    // Writes a changed group back into the panel's groups (which then reach this model again).
    void writeBack(const Halvane::CommentGroup &group);

    bool selected() const;
    bool canReply() const;
    int replyCount() const { return int(m_group.replies.size()); }

    Halvane::CommentState commentState() const { return m_commentState; }
    int selectedPinIndex() const { return m_selectedPinIndex; }

    QString authorEmail() const { return Platform::visibleText(comment().user.email); }
    bool isPrivate() const { return comment().isPrivate; }
    QString htmlText() const { return comment().htmlText; }
    QString text() const { return comment().text; }
    bool hasPins() const { return !comment().pins.isEmpty(); }
    QString pinTimeText() const;
    QString ageText() const;

    bool todoChecked() const { return m_commentState == Halvane::CommentState::todo; }
    bool doneChecked() const { return m_commentState == Halvane::CommentState::done; }
    bool doneDisabled() const;

    int attachmentCount() const { return int(comment().attachments.size()); }
    QList<Halvane::QVFile> attachmentFiles() const override { return comment().attachments; }
    QString attachmentsLabel() const;
    int attachmentsLabelWidth() const;
    int attachmentsSheetWidth() const;

    bool showsPinsRow() const;
    QString pinCounterText() const;
    bool previousPinEnabled() const { return m_selectedPinIndex != 0; }
    bool nextPinEnabled() const { return m_selectedPinIndex + 1 != comment().pins.size(); }
    bool showsRangePair() const;
    bool isRangeStart() const { return m_isRangeStart; }
    int agreeCount() const { return int(comment().agreeCount); }

    // The card's tap: an unselected card becomes the selected one and the playhead goes to the
    // comment's media time; a tap on the selected card does nothing.
    Q_INVOKABLE void tap();
    // Selects the card without moving the playhead (the pin and range controls do this).
    Q_INVOKABLE void select();

    // The Done check box: shows the new mark at once and asks the service to set or clear it.
    Q_INVOKABLE void setDone(bool isOn);
    void handleToggleChange(bool isOn, Halvane::CommentState newState, Halvane::CommentState prevState);

    Q_INVOKABLE void previousPin();
    Q_INVOKABLE void nextPin();
    Q_INVOKABLE void goToRangeStart();
    Q_INVOKABLE void goToRangeEnd();

signals:
    void bindingsChanged();
    // The listed group changed.
    void groupChanged();
    void selectedChanged();
    void canReplyChanged();
    void composerChanged();
    void commentStateChanged();
    void doneDisabledChanged();
    void pinChanged();

private:
    // Connects once, as soon as the dependencies are in (while QML creates the model, so the card's
    // first layout already shows the comment); a model completed without them stays inert.
    void wire();
    void refreshGroup(const Halvane::CommentGroup &listed);
    void setCommentState(Halvane::CommentState state);
    void setSelectedPinIndex(int index);
    void setRangeStart(bool rangeStart);
    void moveTo(std::optional<double> seconds) const;

    bool m_complete = false;
    bool m_wired = false;
    // Guarded: on teardown the panel and the list can go before the cards.
    QPointer<CommentsPanelViewModel> m_panel;
    QPointer<CommentsListViewModel> m_list;
    QString m_groupId;
    // The panel's, taken when wired; it outlives the views of its sign-in.
    Environment *m_environment = nullptr;
    ReplyRowsModel *m_replyRows;

    Halvane::CommentGroup m_group;
    Halvane::CommentState m_commentState = Halvane::CommentState::unmarked;
    bool m_stateTaken = false;
    int m_selectedPinIndex = 0;
    bool m_isRangeStart = true;
    // Mark and unmark calls not yet answered.
    int m_pendingMarks = 0;
    ReplyCommentViewModel *m_composer = nullptr;
};
