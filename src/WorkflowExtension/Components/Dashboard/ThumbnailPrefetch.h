#pragma once

#include "Halvane/Models/Proof.h"

#include <QList>
#include <QString>

namespace Halvane {
class ProofService;
}

// The grid's thumbnail prefetch, one pass over every proof of every folder (folder 0 first): a
// proof whose thumbnail file is missing has the service write it into `cachesFolder`, unless the
// service is not ready yet. Prints the pass's lines. Runs on any thread: it reads only its own
// lists, the file system and the service's `initialized`.
void prefetchThumbnails(const QList<QList<Halvane::Proof>> &lists, const QString &cachesFolder,
                        Halvane::ProofService &service);
