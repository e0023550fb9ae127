/*
 * Describes a proof's review workflow as it is decoded from the service: steps, each step's users,
 * and their roles and states. The two enums map to the service's snake_case texts through their
 * `rawValues` tables. The structs pair each member with its JSON key in `describe`, and, unlike
 * User, define no equality.
 */
#pragma once

#include "Halvane/Extensions/RawValue.h"

#include <QList>
#include <QString>

#include <optional>

namespace Halvane {

// A proof's review workflow, as received from the service; the suite never changes or sends one.

enum class WorkflowStepState { none, notVisible, visible, complete };

// Each case is paired with the exact text the service uses; rawValue and fromRawValue look cases
// up in this table.
constexpr auto rawValues(WorkflowStepState)
{
    using E = WorkflowStepState;
    return std::to_array<RawCase<E>>({
        {E::none, u"none"},
        {E::notVisible, u"not_visible"},
        {E::visible, u"visible"},
        {E::complete, u"complete"},
    });
}

enum class WorkflowUserRole { viewOnly, reviewer, mandatory, gatekeeper, approver };

constexpr auto rawValues(WorkflowUserRole)
{
    using E = WorkflowUserRole;
    return std::to_array<RawCase<E>>({
        {E::viewOnly, u"view_only"},
        {E::reviewer, u"reviewer"},
        {E::mandatory, u"mandatory"},
        {E::gatekeeper, u"gatekeeper"},
        {E::approver, u"approver"},
    });
}

struct WorkflowUser
{
    QString id;
    // Stays viewOnly until a decoded value replaces it.
    WorkflowUserRole role = WorkflowUserRole::viewOnly;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("role", self.role);
    }
};

struct WorkflowStep
{
    QString id;
    // None when the service gives no threshold, which is kept apart from a threshold of zero.
    std::optional<qint64> mandatoryDecisionThreshold;
    QString name;
    // Kept as received; the list order in `steps` is what the code holds.
    qint64 position = 0;
    WorkflowStepState state = WorkflowStepState::none;
    QList<WorkflowUser> users; // in the service's order; `position` does not reorder them

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("mandatoryDecisionThreshold", self.mandatoryDecisionThreshold);
        fields("name", self.name);
        fields("position", self.position);
        fields("state", self.state);
        fields("users", self.users);
    }
};

struct Workflow
{
    QString id;
    bool isFavorite = false;
    bool isOwnedByTeam = false;
    QString name;
    QString ownerId;
    QString startFrom;
    // In the service's order, as received.
    QList<WorkflowStep> steps;
    QString teamId;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("isFavorite", self.isFavorite);
        fields("isOwnedByTeam", self.isOwnedByTeam);
        fields("name", self.name);
        fields("ownerId", self.ownerId);
        fields("startFrom", self.startFrom);
        fields("steps", self.steps);
        fields("teamId", self.teamId);
    }
};

} // namespace Halvane
