#pragma once

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsHost.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class CommentCardViewModel;

// The main comment of a card: its header (marks, author, time line), its text, and its row of
// attachments, pins, range and agrees. It holds what the user changes while the card stays in the
// list: the mark shown, the pin, the range end, the attachments sheet and download. Ticking Done
// shows the mark at once and asks the service; the state the service reports is written into the
// panel's group. Pin and range changes select the card and move the editor's playhead. Main
// thread only.
class CommentViewModel : public AttachmentsHost
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/Card/CommentCardViewModel.h")
    // Set once by the card; the comment is its group's main comment.
    Q_PROPERTY(CommentCardViewModel *card READ card WRITE setCard NOTIFY cardChanged FINAL)

    Q_PROPERTY(QString authorEmail READ authorEmail NOTIFY commentChanged FINAL)
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY commentChanged FINAL)
    Q_PROPERTY(QString htmlText READ htmlText NOTIFY commentChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY commentChanged FINAL)
    Q_PROPERTY(bool hasPins READ hasPins NOTIFY commentChanged FINAL)
    Q_PROPERTY(QString pinTimeText READ pinTimeText NOTIFY pinChanged FINAL)
    Q_PROPERTY(QString ageText READ ageText NOTIFY commentChanged FINAL)

    Q_PROPERTY(bool todoChecked READ todoChecked NOTIFY commentStateChanged FINAL)
    Q_PROPERTY(bool doneChecked READ doneChecked NOTIFY commentStateChanged FINAL)
    Q_PROPERTY(bool doneDisabled READ doneDisabled NOTIFY doneDisabledChanged FINAL)

    Q_PROPERTY(int attachmentCount READ attachmentCount NOTIFY commentChanged FINAL)
    // The files, for the attachments list.
    Q_PROPERTY(QVariant attachments READ attachments NOTIFY commentChanged FINAL)
    Q_PROPERTY(QString attachmentsLabel READ attachmentsLabel NOTIFY commentChanged FINAL)
    Q_PROPERTY(int attachmentsLabelWidth READ attachmentsLabelWidth NOTIFY commentChanged FINAL)
    Q_PROPERTY(int attachmentsSheetWidth READ attachmentsSheetWidth NOTIFY commentChanged FINAL)

    Q_PROPERTY(bool showsPinsRow READ showsPinsRow NOTIFY commentChanged FINAL)
    Q_PROPERTY(QString pinCounterText READ pinCounterText NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool previousPinEnabled READ previousPinEnabled NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool nextPinEnabled READ nextPinEnabled NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool showsRangePair READ showsRangePair NOTIFY pinChanged FINAL)
    Q_PROPERTY(bool isRangeStart READ isRangeStart NOTIFY pinChanged FINAL)
    Q_PROPERTY(int agreeCount READ agreeCount NOTIFY commentChanged FINAL)

public:
    explicit CommentViewModel(QObject *parent = nullptr);

    CommentCardViewModel *card() const { return m_card; }
    void setCard(CommentCardViewModel *card);

    const Halvane::CommentEnvelope &comment() const;
    Halvane::CommentState commentState() const { return m_commentState; }
    int selectedPinIndex() const { return m_selectedPinIndex; }

    QString authorEmail() const { return comment().user.email; }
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
    QVariant attachments() const { return QVariant::fromValue(comment().attachments); }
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

    // The Done check box: shows the new mark at once and asks the service to set or clear it.
    Q_INVOKABLE void setDone(bool isOn);
    void handleToggleChange(bool isOn, Halvane::CommentState newState, Halvane::CommentState prevState);

    Q_INVOKABLE void previousPin();
    Q_INVOKABLE void nextPin();
    Q_INVOKABLE void goToRangeStart();
    Q_INVOKABLE void goToRangeEnd();

signals:
    void cardChanged();
    void commentChanged();
    void commentStateChanged();
    void doneDisabledChanged();
    void pinChanged();

private:
    void takeInitialState();
    void setCommentState(Halvane::CommentState state);
    void adoptReportedState(Halvane::CommentState reported);
    void setSelectedPinIndex(int index);
    void setRangeStart(bool rangeStart);
    void moveTo(std::optional<double> seconds) const;

    QPointer<CommentCardViewModel> m_card;
    QList<QMetaObject::Connection> m_connections;
    Halvane::CommentState m_commentState = Halvane::CommentState::unmarked;
    bool m_stateTaken = false;
    int m_selectedPinIndex = 0;
    bool m_isRangeStart = true;
};
