#pragma once

#include "Halvane/Models/User.h"

#include <QString>

#include <optional>

namespace Halvane {

// The signed-in session. It holds credentials: never print it or any of its texts.
struct Session
{
    QString userId;
    QString token;
    QString sharedKey;
    QString privateKeyPEMDollar; // JSON key "privateKeyPEM$"; a field of its own, not privateKeyPEM
    QString publicKeyPEM;
    QString serverPublicKeyPEM;
    std::optional<QString> redirectUrl;
    User user;
    QString privateKeyPEM;

    static void describe(auto &self, auto &fields)
    {
        fields("userId", self.userId);
        fields("token", self.token);
        fields("sharedKey", self.sharedKey);
        fields("privateKeyPEM$", self.privateKeyPEMDollar);
        fields("publicKeyPEM", self.publicKeyPEM);
        fields("serverPublicKeyPEM", self.serverPublicKeyPEM);
        fields("redirectUrl", self.redirectUrl);
        fields("user", self.user);
        fields("privateKeyPEM", self.privateKeyPEM);
    }

    friend bool operator==(const Session &, const Session &) = default;
};

// The envelope in which the sign-in page delivers a session.
struct SessionMessage
{
    Session session;

    static void describe(auto &self, auto &fields) { fields("session", self.session); }
};

} // namespace Halvane
