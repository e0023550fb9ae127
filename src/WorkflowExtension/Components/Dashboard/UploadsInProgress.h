#pragma once

#include "WorkflowExtension/Components/KeyedListModel.h"

#include "Halvane/Extensions/CodableAppStorage.h"
#include "Halvane/Models/Upload.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

namespace Platform {
class SettingsStore;
}

// The ring's tooltip: "Upload progress " and the percentage truncated toward zero, then "%".
QString uploadProgressTooltip(double progress);

// The ring's value, 0 to 100: what the stored percentage shows as.
double uploadRingValue(double progress);

// The export program's uploads in progress, read from the app group's "uploads" entry: one row per
// stored record, in stored order, identified by the upload's id. Re-read whenever the entry changes,
// another process's writes included. A value that does not decode gives no rows; nothing is ever
// written back.
class UploadsInProgress : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard footer")

public:
    enum Role { UploadIdRole = Qt::UserRole + 1, ProgressRole, RingValueRole, TooltipRole };

    // `store`: the app group's settings.
    explicit UploadsInProgress(Platform::SettingsStore &store, QObject *parent = nullptr);

    QList<Halvane::Upload> uploads() const { return m_storage.wrappedValue(); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        QString id;
        double progress = 0;
        friend bool operator==(const Row &, const Row &) = default;
    };

    void reload();

    Halvane::CodableAppStorage<QList<Halvane::Upload>> m_storage;
    QList<Row> m_rows;
};
