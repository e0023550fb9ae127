#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Platform {
class NotificationCenter;
} // namespace Platform

// One row of the progress window: an upload, its percentage and whether it has finished.
struct UploadFileProgression
{
    QString id;
    QString fileName;
    double progress = 0;
    bool done = false;

    friend bool operator==(const UploadFileProgression &, const UploadFileProgression &) = default;
};

// The progress window's rows, fed only by the process's "progress" notifications: a "new" one adds a
// row for an id that has none, every other one replaces the first row with its id. Rows are never
// removed. Main thread only.
class UploadProgressDialogModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the export program for its progress window.")
    // The dialog's fixed height: 50 per row plus 20, at most 170 (then it scrolls).
    Q_PROPERTY(int frameHeight READ frameHeight NOTIFY rowsChanged FINAL)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY rowsChanged FINAL)
    // Counts the changes of the rows, so a view can follow each one.
    Q_PROPERTY(int revision READ revision NOTIFY rowsChanged FINAL)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        FileNameRole,
        ProgressRole,
        DoneRole,
        StatusTextRole,   // "Done", or the whole percent and "%"
        ShowsDividerRole, // the row's id is not the last row's
    };

    static constexpr int width = 480;
    static constexpr int rowHeight = 50;
    static constexpr int visibleRows = 3;

    // The first upload's id and file name; its row is added when the dialog appears.
    UploadProgressDialogModel(const QString &id, const QString &fileName, Platform::NotificationCenter &notifications,
                              QObject *parent = nullptr);
    ~UploadProgressDialogModel() override;

    // The dialog is shown: adds the first upload's row, then observes "progress".
    Q_INVOKABLE void appear();
    // One "progress" message; missing or mistyped entries read as false, "", "" and 0.
    void handleProgress(const QVariantMap &userInfo);

    const QList<UploadFileProgression> &uploads() const { return m_uploads; }
    int frameHeight() const;
    bool scrolls() const { return m_uploads.size() > visibleRows; }
    int revision() const { return m_revision; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // After every change of the rows: one added or one replaced.
    void rowsChanged();

private:
    void append(const UploadFileProgression &row);

    QString m_id;
    QString m_fileName;
    Platform::NotificationCenter &m_notifications;
    QList<UploadFileProgression> m_uploads;
    bool m_appeared = false;
    int m_revision = 0;
};

// "Done" when done, else the whole part of the percentage and "%" (42.9 gives "42%").
QString progressText(const UploadFileProgression &row);
