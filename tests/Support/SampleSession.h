#pragma once

#include "Halvane/Models/Session.h"

// A whole session of the fixture user u-alice, with made-up keys, for tests of the sign-in.
inline Halvane::Session aliceSession()
{
    Halvane::Session session;
    session.userId = "u-alice";
    session.token = "secret-token-123";
    session.sharedKey = "shared-key-456";
    session.privateKeyPEMDollar = "private-key-789";
    session.privateKeyPEM = "private-key-789";
    session.publicKeyPEM = "public-key";
    session.serverPublicKeyPEM = "server-key";
    session.user.id = "u-alice";
    session.user.email = "alice@northwind.example";
    return session;
}
