/*
 * Appends the reply part of the walk to the step queue. The steps open the first comment's
 * composer, type replyText, add attachments, screenshot and send, then locate the sent reply and
 * open its attachments sheet. They then select all, download, and wait until the sheet is gone and
 * nothing is downloading. Object paths are built by putting the card prefix in front of child
 * names. The sent reply is found by searching the card's item tree for a "reply_" item whose view
 * model text equals replyText.
 */
#include "Walk.h"

#include "PanelProbe.h"

#include <QQuickItem>

namespace {

// The trailing slash lets card + child form a path; chopped(1) gives the card's own name.
const QString card = QStringLiteral("commentCard_c-101/");
const QString replyText = QStringLiteral("Sent from the walk, with two files attached.");

// The name, inside the card, of the reply view that shows the walk's reply; empty while there is none.
QString sentReply()
{
    // Breadth-first: items are taken from the front and their children appended at the back, and
    // the first match in that order is returned.
    auto *root = qobject_cast<QQuickItem *>(PanelProbe::find(card.chopped(1)));
    QList<QQuickItem *> items = root ? root->childItems() : QList<QQuickItem *>();
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        const auto *model = item->property("viewModel").value<QObject *>();
        // Both the name prefix and the view model's text must match, so other replies in the card
        // are skipped.
        if (item->objectName().startsWith(u"reply_") && model && model->property("text") == replyText)
            return item->objectName();
        items.append(item->childItems());
    }
    return {};
}

bool downloading(const QString &reply)
{
    // Reads the "downloading" property of the reply's attachments button; true only when the text
    // is exactly "true".
    return PanelProbe::property(card + reply + QStringLiteral("/attachmentsButton"), QStringLiteral("downloading"))
           == u"true";
}

} // namespace

void Walk::addReplyRoad()
{
    using PanelProbe::find;
    // Uses += so the steps come after the constructor's, which run first.
    m_steps += QList<Step>{
        {QStringLiteral("reply button of the first comment"), [] { return find(card + QStringLiteral("replyButton")); },
         [] {
             // Scrolls before clicking so the button is inside the view when it is clicked.
             return PanelProbe::scrollIntoView(card + QStringLiteral("replyButton"))
                    && PanelProbe::click(card + QStringLiteral("replyButton"));
         }},
        {QStringLiteral("reply composer"), [] { return find(card + QStringLiteral("composerBox")); },
         [] {
             return PanelProbe::scrollIntoView(card + QStringLiteral("composerBox"))
                    && PanelProbe::keyClicks(card + QStringLiteral("replyEditor"), replyText)
                    && PanelProbe::click(card + QStringLiteral("addAttachmentsButton"));
         }},
        {QStringLiteral("reply with its attachments"),
         [] {
             // Ready once the chip named chip_1 exists and the editor still holds the full text.
             return find(card + QStringLiteral("chip_1"))
                    && PanelProbe::property(card + QStringLiteral("replyEditor"), QStringLiteral("text")) == replyText;
         },
         [this] {
             return PanelProbe::scrollIntoView(card + QStringLiteral("composerBox"))
                    && screenshot(QStringLiteral("reply-composer.png"))
                    && PanelProbe::click(card + QStringLiteral("sendButton"));
         }},
        {QStringLiteral("reply sent"),
         [] { return !sentReply().isEmpty() && find(card + sentReply() + QStringLiteral("/attachmentsButton")); },
         [this] {
             // sentReply() is looked up again at action time; the ready check has just found it.
             const QString reply = card + sentReply();
             return PanelProbe::scrollIntoView(reply) && screenshot(QStringLiteral("reply.png"))
                    && PanelProbe::click(reply + QStringLiteral("/attachmentsButton"));
         }},
        {QStringLiteral("reply's attachments"), [] { return find(QStringLiteral("attachmentsSheet")); },
         [] { return PanelProbe::click(QStringLiteral("attachmentsSheet/selectAllButton")); }},
        {QStringLiteral("reply's attachments selected"),
         [] {
             // An enabled download button is taken as the sign that the select-all took effect.
             return PanelProbe::property(QStringLiteral("attachmentsSheet/downloadButton"), QStringLiteral("enabled"))
                    == u"true";
         },
         [this] {
             return screenshotWindow(QStringLiteral("attachmentsSheet"), QStringLiteral("reply-attachments.png"))
                    && PanelProbe::click(QStringLiteral("attachmentsSheet/downloadButton"));
         }},
        // Ended: every file written, or a failure told in an alert.
        {QStringLiteral("reply's attachments downloaded"),
         [] { return !find(QStringLiteral("attachmentsSheet")) && !downloading(sentReply()); },
         [] { return true; }},
    };
}
