#pragma once

#include "ExportApplication/Scripting/Descriptor.h"

#include <QString>

namespace Scripting {

// The answer to one scripting request: a result, or a script error number with its text.
struct ScriptReply
{
    Descriptor result;
    int errorNumber = 0;
    QString errorString;

    bool failed() const { return errorNumber != 0; }
};

} // namespace Scripting
