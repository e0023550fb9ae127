#pragma once

#include <QString>

namespace Halvane {

// One movie upload in progress. The export application keeps a list of these in the app group
// under "uploads"; the extension's footer reads it.
struct Upload
{
    QString id;       // a new random UUID in its 36-character text form
    QString filename; // last path component of the movie, with its extension
    double progress = 0;  // percent done, 0 to 100
    double timestamp = 0; // start time: seconds since 1970-01-01 UTC

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("filename", self.filename);
        fields("progress", self.progress);
        fields("timestamp", self.timestamp);
    }
};

} // namespace Halvane
