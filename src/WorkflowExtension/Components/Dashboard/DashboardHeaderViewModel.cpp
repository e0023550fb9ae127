#include "DashboardHeaderViewModel.h"

#include "FilterOptions.h"
#include "ProofsModel.h"

#include "Halvane/ProofService.h"
#include "Platform/Deployment.h"
#include "Platform/Workspace.h"

DashboardHeaderViewModel::DashboardHeaderViewModel(Halvane::ProofService &service, Platform::Workspace &workspace,
                                                   ProofsModel &proofsModel, FilterOptions &filterOptions,
                                                   QObject *parent)
    : QObject(parent), m_service(service), m_workspace(workspace), m_proofsModel(proofsModel),
      m_filterOptions(filterOptions)
{
    connect(&m_proofsModel, &ProofsModel::proofsListsChanged, this, &DashboardHeaderViewModel::folderTextsChanged);
    connect(&m_filterOptions, &FilterOptions::selectedFolderChanged, this,
            &DashboardHeaderViewModel::selectedFolderIndexChanged);
    connect(&m_filterOptions, &FilterOptions::selectedFolderChanged, this,
            &DashboardHeaderViewModel::fetchSelectedFolder);
}

QStringList DashboardHeaderViewModel::folderTexts() const
{
    QStringList texts;
    for (const FolderOption &folder : folderOptions())
        texts.append(folder.name + getProofCountString(folder.id));
    return texts;
}

int DashboardHeaderViewModel::selectedFolderIndex() const
{
    const qint64 id = m_filterOptions.selectedFolder().id;
    for (int i = 0; i < folderOptions().size(); ++i)
        if (folderOptions().at(i).id == id)
            return i;
    return -1;
}

QString DashboardHeaderViewModel::getProofCountString(qint64 id) const
{
    return proofCountString(m_proofsModel.proofsLists(), id);
}

void DashboardHeaderViewModel::pickFolder(int index)
{
    if (index >= 0 && index < folderOptions().size())
        m_filterOptions.setSelectedFolder(folderOptions().at(index));
}

void DashboardHeaderViewModel::openWebApplication()
{
    m_workspace.open(Platform::Deployment::webApplicationUrl().resolved(QUrl(QStringLiteral("/"))));
}

// The picked folder's list comes again from the service. When it arrives the grid is filtered for
// the folder picked by then, so it always ends on the picked folder, even when this fetch was for
// an earlier pick or its list is the one already held. A failed fetch changes nothing.
void DashboardHeaderViewModel::fetchSelectedFolder()
{
    const qint64 folderId = m_filterOptions.selectedFolder().id;
    m_service.fetchProofsInFolder(
        this, int(folderId),
        [this, folderId](const QList<Halvane::Proof> &proofs) {
            m_proofsModel.setProofsList(folderId, proofs);
            m_proofsModel.filterProofs(m_filterOptions);
        },
        [](const Halvane::Error &) {});
}
