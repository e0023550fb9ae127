#pragma once

#include "Platform/HostAutomation.h"

#include <QObject>
#include <QStringList>

#include <optional>

// The editor's share menu: one item per destination, titled with the destination's name and "…".
// Imported destinations replace an earlier import of the same name; items added for tests stay as
// they are, so a menu can hold none, one or several items of a title, enabled or not.
class ShareMenu : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Each returns no value on success, else the failure's message.
    std::optional<QString> importDestination(const QString &path);
    std::optional<QString> check(const QString &title) const;
    std::optional<QString> pick(const QString &title);

    QList<Platform::ShareMenuItem> items() const;
    void addItem(const QString &title, bool enabled);
    void removeAllItems();

    // Titles of the items whose share dialog was opened, oldest first.
    QStringList openedShareDialogs() const { return m_openedShareDialogs; }

signals:
    // `program` is the bundle identifier of the program that receives the export; empty for items
    // added for tests.
    void shareDialogOpened(const QString &title, const QString &program);

private:
    struct Item
    {
        Platform::ShareMenuItem menuItem;
        QString destination; // name of the imported destination; empty for items added for tests
        QString program;
    };

    QList<Item> itemsTitled(const QString &title) const;

    QList<Item> m_items;
    QStringList m_openedShareDialogs;
};
