#pragma once

// The progress messages the client script posts while it uploads and downloads.

#include <QString>

namespace Halvane {

struct UploadProgress
{
    QString uploadId; // the key of the upload's entry in SDKClient::uploadProgressHandlers()
    double progress = 0; // percent, 0 to 100; exactly 100 means finished

    static void describe(auto &self, auto &fields)
    {
        fields("uploadId", self.uploadId);
        fields("progress", self.progress);
    }
    friend bool operator==(const UploadProgress &, const UploadProgress &) = default;
};

struct DownloadProgress
{
    QString fileId; // the key of the download's entry in SDKClient::downloadProgressHandlers()
    double progress = 0;

    static void describe(auto &self, auto &fields)
    {
        fields("fileId", self.fileId);
        fields("progress", self.progress);
    }
    friend bool operator==(const DownloadProgress &, const DownloadProgress &) = default;
};

} // namespace Halvane
