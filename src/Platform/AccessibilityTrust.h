#pragma once

namespace Platform {

// Whether this process may drive other programs' user interface. On this desktop every process may;
// tests replace it to refuse.
class AccessibilityTrust
{
public:
    virtual ~AccessibilityTrust() = default;

    // `prompt` asks the system to request the trust from the user when it is missing.
    virtual bool isProcessTrusted(bool prompt) const;
};

} // namespace Platform
