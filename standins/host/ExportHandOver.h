#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The editor's last step of a share: hands the exported files to the export program ("open these
// files"), starting it first when it is not running.
namespace ExportHandOver {

// Called once: no value when the program took the files, else why not.
using Completion = std::function<void(const std::optional<QString> &error)>;

// Starts the export program when it is not running; the completion learns whether it runs.
void whenRunning(Completion completion);

void openDocuments(const QList<QUrl> &files, Completion completion);

// Hands the files at `paths` over and prints the outcome ("--open-in-export <file>...").
void handOver(const QStringList &paths);

} // namespace ExportHandOver
