/*
 * Holds the signed-in user and the user's feature switches as plain values. Each struct's
 * `describe` pairs every member with its JSON key. Its defaulted equality compares every member,
 * so a change to any field, or to any nested feature, makes two users unequal.
 */
#pragma once

#include <QString>

#include <optional>

namespace Halvane {

// The signed-in user's feature switches; the suite carries them without reading them.
struct UserFeatures
{
    bool supportChat = false;
    bool createNewProofs = false;
    bool proofReference = false;
    bool publicProofs = false;
    bool defaultProofIsPublic = false;
    bool enableChecklists = false;
    bool enableProofTemplates = false;
    bool enableWebhooks = false;
    bool suggestionsIncludeTeamMembers = false;
    bool enableCommentVisibility = false;
    // Kept apart from a present empty text: when the service sends no value, it stays none.
    std::optional<QString> defaultCommentVisibility;

    // Takes `self` as auto&, so one list serves both a const value and a mutable one. Each call
    // pairs a member with its JSON key, which here is always spelled as the member itself.
    static void describe(auto &self, auto &fields)
    {
        fields("supportChat", self.supportChat);
        fields("createNewProofs", self.createNewProofs);
        fields("proofReference", self.proofReference);
        fields("publicProofs", self.publicProofs);
        fields("defaultProofIsPublic", self.defaultProofIsPublic);
        fields("enableChecklists", self.enableChecklists);
        fields("enableProofTemplates", self.enableProofTemplates);
        fields("enableWebhooks", self.enableWebhooks);
        fields("suggestionsIncludeTeamMembers", self.suggestionsIncludeTeamMembers);
        fields("enableCommentVisibility", self.enableCommentVisibility);
        fields("defaultCommentVisibility", self.defaultCommentVisibility);
    }

    // Session's defaulted equality compares its `user` member, and that needs this operator as
    // well as User's.
    friend bool operator==(const UserFeatures &, const UserFeatures &) = default;
};

// The signed-in user.
struct User
{
    QString id;
    QString name;
    bool hasActivated = false;
    // The number is kept as sent, with no meaning given to it here.
    qint64 accountType = 0; // service code, carried
    qint64 teamType = 0;    // service code, carried
    QString lastLoginDate;  // the service's text, not parsed
    QString lastUploadDate; // the service's text, not parsed
    bool isAdmin = false;
    UserFeatures features;
    QString teamId;
    QString email;

    // A member added to the struct but not listed here gets no JSON key of its own.
    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("name", self.name);
        fields("hasActivated", self.hasActivated);
        fields("accountType", self.accountType);
        fields("teamType", self.teamType);
        fields("lastLoginDate", self.lastLoginDate);
        fields("lastUploadDate", self.lastUploadDate);
        fields("isAdmin", self.isAdmin);
        fields("features", self.features);
        fields("teamId", self.teamId);
        fields("email", self.email);
    }

    friend bool operator==(const User &, const User &) = default;
};

} // namespace Halvane
