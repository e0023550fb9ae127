/*
 * Tests decoding Workflow objects from service JSON with one shared decoder set to full ISO 8601
 * dates. goodWorkflow builds a valid object in which the first listed step has the higher
 * position. The DecodeTable helpers run it once per row, either with a top-level field replaced or
 * with the steps array changed through withFirstStep. Each row states whether decoding should
 * succeed and, for failures, the path of the field to blame. The remaining tests read the decoded
 * values directly and fix the raw strings and order of the step-state and user-role enumerations.
 */
#include "DecodeTable.h"

#include "Halvane/Models/Workflow.h"

using namespace Halvane;

namespace {

// One decoder is used both by the table and by the direct tests.
const JsonDecoder bridgeDecoder(DateCoding::Iso8601Full);

// Every step has threshold 1 and the name "Review"; only id, position, state and users vary.
QJsonObject step(const char *id, qint64 position, const char *state, const QJsonArray &users)
{
    return QJsonObject{{"id", id},       {"mandatoryDecisionThreshold", 1}, {"name", "Review"},
                       {"position", position}, {"state", state},            {"users", users}};
}

// s2 is listed before s1 even though its position is 2, so a decoder that sorted by position would
// fail keepsTheServiceOrder.
QJsonObject goodWorkflow()
{
    return QJsonObject{
        {"id", "w1"},
        {"isFavorite", true},
        {"isOwnedByTeam", false},
        {"name", "Two rounds"},
        {"ownerId", "u1"},
        {"startFrom", "first"},
        {"steps",
         QJsonArray{step("s2", 2, "not_visible", {QJsonObject{{"id", "u1"}, {"role", "view_only"}}}),
                    step("s1", 1, "visible",
                         {QJsonObject{{"id", "u2"}, {"role", "approver"}},
                          QJsonObject{{"id", "u3"}, {"role", "gatekeeper"}}})}},
        {"teamId", "t1"},
    };
}

// A step field of the first step, with the rest of the workflow kept.
QJsonValue withFirstStep(const QString &key, const QJsonValue &value)
{
    // Takes a fresh copy of the good steps on each call, so rows never share edits.
    QJsonArray steps = goodWorkflow().value("steps").toArray();
    // Only steps[0], the s2 step, is changed; s1 stays valid, so every failure path points at
    // index 0.
    steps[0] = DecodeTable::modified(steps[0].toObject(), key, value);
    return steps;
}

} // namespace

class TestWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        DecodeTable::addColumns();
        // Each entry pairs a top-level field with a value of a wrong JSON type for it.
        DecodeTable::addFieldRows({
            {"id", true, 1},
            {"isFavorite", true, 1},
            {"isOwnedByTeam", true, "false"},
            {"name", true, false},
            {"ownerId", true, 2},
            {"startFrom", true, QJsonArray{}},
            {"steps", true, QJsonObject{}},
            {"teamId", true, 3},
        });
        using DecodeTable::addRow;
        // An empty steps array is valid.
        addRow("steps empty", "steps", QJsonArray{}, true);
        // The threshold is optional: missing and null both decode.
        addRow("step threshold missing", "steps", withFirstStep("mandatoryDecisionThreshold", DecodeTable::removed),
               true);
        addRow("step threshold null", "steps", withFirstStep("mandatoryDecisionThreshold", QJsonValue::Null), true);
        // A numeric string does not count as a number.
        addRow("step threshold as text", "steps", withFirstStep("mandatoryDecisionThreshold", "2"), false,
               "steps[0].mandatoryDecisionThreshold");
        // position must be a whole number, so 1.5 is rejected.
        addRow("step position with a fraction", "steps", withFirstStep("position", 1.5), false, "steps[0].position");
        // users must be present but may be empty.
        addRow("step without users", "steps", withFirstStep("users", DecodeTable::removed), false, "steps[0].users");
        addRow("step with empty users", "steps", withFirstStep("users", QJsonArray{}), true);
        // States must match their raw strings exactly, so both the case and the underscore matter.
        addRow("step state in another case", "steps", withFirstStep("state", "Visible"), false, "steps[0].state");
        addRow("step state with a hyphen", "steps", withFirstStep("state", "not-visible"), false, "steps[0].state");
        // "owner" is not one of the five roles listed in rawValues.
        addRow("user role outside the table", "steps",
               withFirstStep("users", QJsonArray{QJsonObject{{"id", "u1"}, {"role", "owner"}}}), false,
               "steps[0].users[0].role");
        addRow("user without id", "steps", withFirstStep("users", QJsonArray{QJsonObject{{"role", "reviewer"}}}),
               false, "steps[0].users[0].id");
        // An element that is not an object is blamed by its index alone.
        addRow("not an object", "steps", QJsonArray{1}, false, "steps[0]");
    }

    void decode() { DecodeTable::check<Workflow>(goodWorkflow(), bridgeDecoder); }

    void keepsTheServiceOrder()
    {
        const auto workflow = bridgeDecoder.decodeValue<Workflow>(goodWorkflow()).value;
        QVERIFY(workflow);
        QCOMPARE(workflow->id, QStringLiteral("w1"));
        QVERIFY(workflow->isFavorite);
        QVERIFY(!workflow->isOwnedByTeam);
        QCOMPARE(workflow->startFrom, QStringLiteral("first"));
        QCOMPARE(workflow->steps.size(), 2);
        // `position` does not reorder the steps.
        QCOMPARE(workflow->steps[0].id, QStringLiteral("s2"));
        QCOMPARE(workflow->steps[0].position, 2);
        QCOMPARE(workflow->steps[0].state, WorkflowStepState::notVisible);
        QCOMPARE(workflow->steps[0].mandatoryDecisionThreshold, 1);
        QCOMPARE(workflow->steps[0].users[0].role, WorkflowUserRole::viewOnly);
        QCOMPARE(workflow->steps[1].users[0].id, QStringLiteral("u2"));
        QCOMPARE(workflow->steps[1].users[1].role, WorkflowUserRole::gatekeeper);

        QJsonObject object = goodWorkflow();
        object["steps"] = withFirstStep("mandatoryDecisionThreshold", QJsonValue::Null);
        // A null threshold decodes to nullopt, not to a default number.
        QCOMPARE(bridgeDecoder.decodeValue<Workflow>(object).value->steps[0].mandatoryDecisionThreshold, std::nullopt);
    }

    void rawValues()
    {
        // These lists fix the order in which allCases returns the cases.
        QCOMPARE(allCases<WorkflowStepState>(),
                 (QList{WorkflowStepState::none, WorkflowStepState::notVisible, WorkflowStepState::visible,
                        WorkflowStepState::complete}));
        QCOMPARE(allCases<WorkflowUserRole>(),
                 (QList{WorkflowUserRole::viewOnly, WorkflowUserRole::reviewer, WorkflowUserRole::mandatory,
                        WorkflowUserRole::gatekeeper, WorkflowUserRole::approver}));
        QCOMPARE(rawValue(WorkflowStepState::notVisible), QStringLiteral("not_visible"));
        QCOMPARE(fromRawValue<WorkflowUserRole>(u"view_only"), WorkflowUserRole::viewOnly);
        // Parsing accepts only the snake_case raw value, not the enumerator's own spelling.
        QCOMPARE(fromRawValue<WorkflowUserRole>(u"viewOnly"), std::nullopt);
        // A step state hashes like its raw string, so the enumerator and its text give the same
        // hash.
        QCOMPARE(qHash(WorkflowStepState::complete), qHash(QStringLiteral("complete")));
    }
};

QTEST_GUILESS_MAIN(TestWorkflow)
#include "tst_workflow.moc"
