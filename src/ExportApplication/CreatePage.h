#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The web application's create page for an uploaded file: "/create/cep?file_id=<id>", and
// "&previous_proof_id=<id>" for a new version of that proof. Both ids are percent-encoded, so no
// character of theirs can change the query.
QUrl createPageAddress(const QString &fileId, const std::optional<QString> &previousProofId);
