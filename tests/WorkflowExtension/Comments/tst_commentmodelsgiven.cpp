// The comment view-models take their dependencies once, at creation: a later write of another
// value is refused with a warning that names it, and a model made without one says which and
// stays inert (no crash, no call) instead of working half-wired.
#include "CommentFixtures.h"

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyCommentViewModel.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyViewModel.h"
#include "WorkflowExtension/Components/Comments/RichText/HTMLTextViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/FakeServices.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace CommentFixtures;

namespace {

// A text edit's document, for the text model.
std::unique_ptr<QObject> makeTextEdit(QQmlEngine &engine)
{
    QQmlComponent component(&engine);
    // The component is built from inline QML with an empty URL. create() returns an owned object,
    // or null if the QML fails, and the unique_ptr takes ownership.
    component.setData("import QtQuick\nTextEdit {}", QUrl());
    return std::unique_ptr<QObject>(component.create());
}

QQuickTextDocument *documentOf(const std::unique_ptr<QObject> &edit)
{
    // Reads the TextEdit's textDocument property. value<>() gives null if the property is missing
    // or holds another type.
    return edit->property("textDocument").value<QQuickTextDocument *>();
}

// Every comment view-model, whole, and a second value for each of their dependencies.
struct WholeModels
{
    // Members are built in declaration order, so each model's dependencies exist before the model:
    // services, environments, panels, lists, then the engine and edits, then the view-models.
    FakeServices fakes;
    Environment environment{fakes.services};
    // The other environment, panel, list, edit and comment serve only as the second values the
    // tests try to write.
    Environment otherEnvironment{fakes.services};
    CommentsPanelViewModel panel{environment};
    CommentsPanelViewModel otherPanel{environment};
    CommentsListViewModel list{panel};
    CommentsListViewModel otherList{panel};
    QQmlEngine engine;
    // The engine is declared before the edits, so in reverse-order destruction the edits and the
    // text model go before the engine.
    std::unique_ptr<QObject> edit = makeTextEdit(engine);
    std::unique_ptr<QObject> otherEdit = makeTextEdit(engine);

    CommentViewModel comment{&panel, &list, QStringLiteral("c1")};
    CommentViewModel otherComment{&panel, &list, QStringLiteral("c2")};
    ReplyCommentViewModel composer{&comment};
    // The reply model is built from a fixture record, r1 under c1, rather than from a pointer.
    ReplyViewModel reply{CommentFixtures::comment(QStringLiteral("r1"), QStringLiteral("c1"))};
    AttachmentsListViewModel sheet{&environment, &comment};
    HTMLTextViewModel text{&environment, documentOf(edit)};

    QObject *model(const QString &name)
    {
        // Maps a row's model column to its object. An unknown name gives null.
        const QHash<QString, QObject *> models{{"comment", &comment}, {"composer", &composer}, {"reply", &reply},
                                                {"sheet", &sheet},     {"text", &text}};
        return models.value(name);
    }

    QVariant otherValue(const QByteArray &property)
    {
        // Each branch gives a value of the type the property takes, but different from the one
        // given at creation.
        if (property == "panel")
            return QVariant::fromValue(&otherPanel);
        if (property == "list")
            return QVariant::fromValue(&otherList);
        if (property == "groupId")
            return QStringLiteral("c2");
        if (property == "card")
            return QVariant::fromValue(&otherComment);
        if (property == "reply")
            return QVariant::fromValue(CommentFixtures::comment(QStringLiteral("r2"), QStringLiteral("c1")));
        if (property == "environment")
            return QVariant::fromValue(&otherEnvironment);
        // The reply model, cast to AttachmentsHost, is offered in place of the comment that the
        // sheet was made with.
        if (property == "host")
            return QVariant::fromValue(static_cast<AttachmentsHost *>(&reply));
        if (property == "textDocument")
            return QVariant::fromValue(documentOf(otherEdit));
        // An unknown property name gives an invalid QVariant.
        return {};
    }
};

} // namespace

class TestCommentModelsGiven : public QObject
{
    Q_OBJECT

private slots:
    void aSecondValueIsRefused_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("property");
        // A property that shows what the model holds, read before and after the write.
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<QString>("warning");

        QTest::newRow("comment's panel") << "comment" << QByteArray("panel") << QByteArray("panel")
                                         << "CommentViewModel.panel is given once";
        QTest::newRow("comment's list") << "comment" << QByteArray("list") << QByteArray("list")
                                        << "CommentViewModel.list is given once";
        QTest::newRow("comment's group") << "comment" << QByteArray("groupId") << QByteArray("groupId")
                                         << "CommentViewModel.groupId is given once";
        QTest::newRow("composer's card") << "composer" << QByteArray("card") << QByteArray("card")
                                         << "ReplyCommentViewModel.card is given once";
        // The written property is the whole record, so its replyId is the probe that shows whether
        // the write took.
        QTest::newRow("reply's record") << "reply" << QByteArray("reply") << QByteArray("replyId")
                                        << "ReplyViewModel.reply is given once";
        QTest::newRow("sheet's environment") << "sheet" << QByteArray("environment") << QByteArray("environment")
                                             << "AttachmentsListViewModel.environment is given once";
        QTest::newRow("sheet's host") << "sheet" << QByteArray("host") << QByteArray("host")
                                      << "AttachmentsListViewModel.host is given once";
        QTest::newRow("text's environment") << "text" << QByteArray("environment") << QByteArray("environment")
                                            << "HTMLTextViewModel.environment is given once";
        QTest::newRow("text's document") << "text" << QByteArray("textDocument") << QByteArray("textDocument")
                                         << "HTMLTextViewModel.textDocument is given once";
    }

    void aSecondValueIsRefused()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, property);
        QFETCH(QByteArray, probe);
        QFETCH(QString, warning);

        // A fresh set of models per row keeps one row's refused write from reaching the next.
        WholeModels f;
        QObject *target = f.model(model);
        const QVariant before = target->property(probe.constData());
        // An invalid probe would make the final comparison pass without showing anything.
        QVERIFY(before.isValid());

        // The same value again, as a binding re-evaluated on teardown writes it, passes quietly.
        QVERIFY(target->setProperty(property.constData(), target->property(property.constData())));

        // The test fails unless this warning is emitted, and the warning is kept out of the log.
        // Escaping makes the dots in the text match literally.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        target->setProperty(property.constData(), f.otherValue(property));
        // The probe must read as before, showing the new value was not stored.
        QCOMPARE(target->property(probe.constData()), before);
    }

    // The wiring held after the refusal: the comment still follows its own group.
    void aRefusedGroupLeavesTheCardOnItsOwn()
    {
        WholeModels f;
        // Both comments belong to proof p1. Choosing All and then setting the proof loads them as
        // two groups, which QTRY_COMPARE waits for.
        f.fakes.proofService.comments = {with(comment("c1"), [](auto &c) { c.proofId = QStringLiteral("p1"); }),
                                         with(comment("c2"), [](auto &c) { c.proofId = QStringLiteral("p1"); })};
        f.panel.setSelectedStateOption(QStringLiteral("All"));
        Halvane::Proof proof;
        proof.id = QStringLiteral("p1");
        f.environment.selectedProofModel()->setProof(proof);
        QTRY_COMPARE(f.panel.groups()->count(), 2);
        CommentViewModel card(&f.panel, &f.list, QStringLiteral("c1"));
        // The author's e-mail confirms that the card reads group c1 before the refused write.
        QCOMPARE(card.authorEmail(), QStringLiteral("c1@example.com"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CommentViewModel.groupId is given once"));
        card.setGroupId(QStringLiteral("c2"));
        // value() unwraps the looked-up group, which the loading above has made present.
        auto changed = f.panel.groups()->group(QStringLiteral("c1")).value();
        changed.mainComment.agreeCount = 3;
        // A change written back for c1 must reach the card after the refusal, showing the card
        // still follows c1 and not c2.
        f.panel.writeBackGroup(changed);
        QTRY_COMPARE(card.agreeCount(), 3);
        QCOMPARE(card.groupId(), QStringLiteral("c1"));
    }

    void aMissingDependencyIsNamed_data()
    {
        // missing has the form model.dependency, and the test slot splits it at the dot.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("warning");

        QTest::newRow("comment without its panel") << "comment.panel" << "CommentViewModel was made without its panel";
        QTest::newRow("comment without its list") << "comment.list" << "CommentViewModel was made without its list";
        QTest::newRow("comment without its group") << "comment.groupId"
                                                   << "CommentViewModel was made without its groupId";
        QTest::newRow("composer without its card") << "composer.card"
                                                   << "ReplyCommentViewModel was made without its card";
        QTest::newRow("sheet without its environment")
            << "sheet.environment" << "AttachmentsListViewModel was made without its environment";
        QTest::newRow("sheet without its host") << "sheet.host" << "AttachmentsListViewModel was made without its host";
        QTest::newRow("text without its environment")
            << "text.environment" << "HTMLTextViewModel was made without its environment";
        QTest::newRow("text without its document") << "text.textDocument"
                                                   << "HTMLTextViewModel was made without its textDocument";
    }

    // Each model says what it lacks, then its actions do nothing: no crash, no call, no rows.
    void aMissingDependencyIsNamed()
    {
        QFETCH(QString, missing);
        QFETCH(QString, warning);

        FakeServices fakes;
        Environment environment{fakes.services};
        CommentsPanelViewModel panel{environment};
        CommentsListViewModel list{panel};
        QQmlEngine engine;
        const auto edit = makeTextEdit(engine);
        // The host reply carries one attachment, so an empty sheet shows the missing dependency
        // rather than an empty host.
        ReplyViewModel host{with(comment("r1", QStringLiteral("c1")), [](auto &c) { c.attachments = {Halvane::QVFile()}; })};
        // Calls made during setup are cleared, so the final check sees only calls from the model
        // under test.
        fakes.proofService.clearCalls();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        // section splits at the first dot: model is the part before it and what is the rest.
        const QString model = missing.section(u'.', 0, 0);
        const QString what = missing.section(u'.', 1);
        if (model == "comment") {
            // Exactly one dependency is withheld per row: a null pointer, or an empty string for
            // the group id.
            CommentViewModel card(what == "panel" ? nullptr : &panel, what == "list" ? nullptr : &list,
                                  what == "groupId" ? QString() : QStringLiteral("c1"));
            card.tap();
            card.select();
            card.setDone(true);
            card.nextPin();
            card.goToRangeEnd();
            QVERIFY(!card.selected());
            QVERIFY(!card.canReply());
            QVERIFY(!card.doneDisabled());
            QCOMPARE(card.replyRows()->rowCount(), 0);
        } else if (model == "composer") {
            // The composer's only dependency is its card, so a null card covers its one row. The
            // cast selects the constructor that takes a CommentViewModel pointer.
            ReplyCommentViewModel composer(static_cast<CommentViewModel *>(nullptr));
            composer.open();
            composer.setReplyText(QStringLiteral("Thanks"));
            composer.addFilesToUpload();
            composer.send();
            QVERIFY(!composer.isReplying());
            QCOMPARE(composer.userEmail(), QString());
            QVERIFY(!composer.canTogglePrivate());
        } else if (model == "sheet") {
            AttachmentsListViewModel sheet(what == "environment" ? nullptr : &environment,
                                           what == "host" ? nullptr : &host);
            // Without its environment or its host, the sheet lists none of the host's attachments.
            QCOMPARE(sheet.rowCount(), 0);
            sheet.selectAll();
            sheet.download();
            sheet.cancel();
            QVERIFY(!sheet.downloadEnabled());
        } else {
            HTMLTextViewModel text(what == "environment" ? nullptr : &environment,
                                   what == "textDocument" ? nullptr : documentOf(edit));
            text.setHtmlText(QStringLiteral("<p><b>bold</b></p>"));
            text.setText(QStringLiteral("bold"));
            QVERIFY(!text.showsRichText());
            QVERIFY(!text.openLink(QStringLiteral("https://example.com")));
            // The edit still exists in every row, so its document can be checked even when the
            // model was made without it. It must stay empty after the rich text was set.
            QVERIFY(documentOf(edit)->textDocument()->isEmpty());
        }
        // Every branch ends by checking that the fake proof service received no call.
        QVERIFY(fakes.proofService.calls().isEmpty());
    }
};

// QTEST_MAIN creates a GUI application, which the QML TextEdit needs.
QTEST_MAIN(TestCommentModelsGiven)
#include "tst_commentmodelsgiven.moc"
