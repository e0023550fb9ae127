/*
 * Reports to the tiles model which proof its tile shows, and only after QML has set every
 * property. Each change to tiles, proofId or inGrid recomputes the state. The pair last reported
 * is released before a new one is reported, so every tileAppeared is matched by one
 * tileDisappeared, including when the object is destroyed.
 */
#include "ProofTileAppearance.h"

#include "ProofTilesModel.h"

ProofTileAppearance::ProofTileAppearance(QObject *parent) : QObject(parent) {}

ProofTileAppearance::~ProofTileAppearance()
{
    release();
}

void ProofTileAppearance::setTiles(ProofTilesModel *tiles)
{
    m_tiles = tiles;
    update();
}

void ProofTileAppearance::setProofId(const QString &proofId)
{
    m_proofId = proofId;
    update();
}

void ProofTileAppearance::setInGrid(bool inGrid)
{
    m_inGrid = inGrid;
    update();
}

void ProofTileAppearance::componentComplete()
{
    m_complete = true;
    update();
}

void ProofTileAppearance::update()
{
    // Until the tile is complete its properties arrive one by one.
    if (!m_complete)
        return;
    const bool shows = m_inGrid && m_tiles && !m_proofId.isEmpty();
    // An unchanged pair returns early, so the model's count of showing tiles is not raised twice
    // for one tile.
    if (shows && m_shownIn == m_tiles && m_shownId == m_proofId)
        return;
    release();
    if (!shows)
        return;
    m_shownIn = m_tiles;
    m_shownId = m_proofId;
    m_tiles->tileAppeared(m_proofId);
}

void ProofTileAppearance::release()
{
    if (m_shownId.isEmpty())
        return;
    // When the model is already gone, only the local record is cleared.
    if (m_shownIn)
        m_shownIn->tileDisappeared(m_shownId);
    m_shownIn.clear();
    m_shownId.clear();
}
