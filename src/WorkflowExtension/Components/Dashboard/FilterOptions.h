#pragma once

#include "Halvane/Models/Proof.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One of the dashboard's folders; its id is also the index of its list in ProofsModel.
struct FolderOption
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)

public:
    qint64 id = 0;
    QString name;

    friend bool operator==(const FolderOption &, const FolderOption &) = default;
};

// Equal options may still differ by name: the hash takes the id alone.
size_t qHash(const FolderOption &option, size_t seed = 0) noexcept;

// The three folders, in the picker's order: 0 "Inbox", 1 "Outbox", 2 "Sent".
const QList<FolderOption> &folderOptions();

// The order's case name ("priority", "nComments", ...), as it goes into the trigger text.
QString caseName(Halvane::ProofOrderingEnum order);

// The user's folder, search, status filter and order for the dashboard, and the trigger text
// that changes whenever one of them does. Setters announce real changes only.
class FilterOptions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard")
    Q_PROPERTY(FolderOption selectedFolder READ selectedFolder NOTIFY selectedFolderChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool reverseOrder READ reverseOrder WRITE setReverseOrder NOTIFY reverseOrderChanged)
    Q_PROPERTY(QString trigger READ trigger NOTIFY triggerChanged)

public:
    explicit FilterOptions(QObject *parent = nullptr);

    FolderOption selectedFolder() const { return m_selectedFolder; }
    void setSelectedFolder(const FolderOption &folder);
    // Picks the folder of `folderOptions()` with that id; another id changes nothing.
    Q_INVOKABLE void selectFolder(qint64 id);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    std::optional<Halvane::ProofStatus> status() const { return m_status; }
    void setStatus(const std::optional<Halvane::ProofStatus> &status);

    Halvane::ProofOrderingEnum order() const { return m_order; }
    void setOrder(Halvane::ProofOrderingEnum order);

    bool reverseOrder() const { return m_reverseOrder; }
    void setReverseOrder(bool reverse);

    // "<folder id>-<search text>-<order case name>-<true|false>-<status id or -1>";
    // the defaults give "0--priority-false--1".
    QString trigger() const;

    friend bool operator==(const FilterOptions &a, const FilterOptions &b);

signals:
    void selectedFolderChanged();
    void searchTextChanged();
    void statusChanged();
    void orderChanged();
    void reverseOrderChanged();
    void triggerChanged();

private:
    void announce(void (FilterOptions::*changed)());

    FolderOption m_selectedFolder{0, QStringLiteral("Inbox")};
    QString m_searchText;
    std::optional<Halvane::ProofStatus> m_status;
    Halvane::ProofOrderingEnum m_order = Halvane::ProofOrderingEnum::priority;
    bool m_reverseOrder = false;
    QString m_trigger;
};
