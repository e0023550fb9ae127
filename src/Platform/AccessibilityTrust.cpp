/*
 * Grants this process the trust unconditionally, whatever the prompt flag says.
 */
#include "Platform/AccessibilityTrust.h"

namespace Platform {

bool AccessibilityTrust::isProcessTrusted(bool /*prompt*/) const
{
    return true;
}

} // namespace Platform
