#pragma once

#include "Platform/Deployment.h"

#include <QString>

// How the export program is reached on the session bus: it owns its bundle identifier there and
// takes the files the editor hands it through one object.
namespace Platform::ExportProgramBus {

inline QString serviceName() { return Deployment::exportIdentifier(); }
inline QString objectPath() { return QStringLiteral("/com/quorvella/fcp/export"); }
inline QString interfaceName() { return QStringLiteral("com.quorvella.fcp.export.Application"); }
// OpenDocuments(as fileUrls): the files to open, as file addresses, in order.
inline QString openDocumentsMethod() { return QStringLiteral("OpenDocuments"); }

} // namespace Platform::ExportProgramBus
