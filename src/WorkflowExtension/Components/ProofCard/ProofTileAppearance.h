#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ProofTilesModel;

// A grid tile's appearance for the tiles model: the proof it shows counts as shown while the tile
// is in the grid and not pooled, and stops counting when the tile is rebound to another proof,
// pooled or destroyed. In C++ so that rebinding a screen of tiles on a keystroke runs no script.
class ProofTileAppearance : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ProofTilesModel *tiles READ tiles WRITE setTiles)
    Q_PROPERTY(QString proofId READ proofId WRITE setProofId)
    // False while the grid keeps the tile in its pool.
    Q_PROPERTY(bool inGrid READ isInGrid WRITE setInGrid)

public:
    explicit ProofTileAppearance(QObject *parent = nullptr);
    ~ProofTileAppearance() override;

    ProofTilesModel *tiles() const { return m_tiles; }
    void setTiles(ProofTilesModel *tiles);
    QString proofId() const { return m_proofId; }
    void setProofId(const QString &proofId);
    bool isInGrid() const { return m_inGrid; }
    void setInGrid(bool inGrid);

    void classBegin() override {}
    void componentComplete() override;

private:
    void update();
    void release();

    QPointer<ProofTilesModel> m_tiles;
    QString m_proofId;
    bool m_inGrid = true;
    bool m_complete = false;
    // What the tiles model was told is shown, so that it is told of the same proof's end.
    QPointer<ProofTilesModel> m_shownIn;
    QString m_shownId;
};
