/*
 * Keeps the share menu's items, each pairing a title and an enabled flag with the imported
 * destination's name and receiving program. importDestination adds items read from files, and
 * addItem adds bare test items. check and pick look items up by exact title. pick records the
 * title and emits shareDialogOpened for the first match, which ShareRoad listens to.
 */
#include "ShareMenu.h"

#include "ShareDestinationFile.h"

#include "Platform/Log.h"

namespace ShareMenuErrors = Platform::ShareMenuErrors;

std::optional<QString> ShareMenu::importDestination(const QString &path)
{
    QString error;
    const auto destination = ShareDestinationFile::read(path, error);
    if (!destination)
        return error;
    // Only an earlier import with the same name is replaced. Test items have an empty destination
    // and a read destination never has an empty name, so test items are never removed here.
    m_items.removeIf([&](const Item &item) { return item.destination == destination->name; });
    // The title is the name plus an ellipsis, so "Review" shows as "Review…"; imported items are
    // always enabled.
    m_items.append(Item{{destination->name + QChar(0x2026), true}, destination->name, destination->program});
    Platform::printLine(QStringLiteral("standin-host: imported share destination ") + destination->name);
    return std::nullopt;
}

std::optional<QString> ShareMenu::check(const QString &title) const
{
    const qsizetype count = itemsTitled(title).size();
    // No match and several matches give distinct messages.
    if (count == 0)
        return QString(ShareMenuErrors::noShareDestination);
    if (count > 1)
        return QString(ShareMenuErrors::multiple);
    return std::nullopt;
}

std::optional<QString> ShareMenu::pick(const QString &title)
{
    const QList<Item> matching = itemsTitled(title);
    if (matching.isEmpty())
        return QString(ShareMenuErrors::noShareDestinationToPick);
    // With several matches the earliest added is used; a disabled one fails without being recorded
    // or emitted.
    const Item &item = matching.first();
    if (!item.menuItem.enabled)
        return QString(ShareMenuErrors::notExportable);
    m_openedShareDialogs.append(title);
    Platform::printLine(QStringLiteral("standin-host: share dialog opened for ") + title);
    emit shareDialogOpened(title, item.program);
    return std::nullopt;
}

QList<Platform::ShareMenuItem> ShareMenu::items() const
{
    QList<Platform::ShareMenuItem> result;
    for (const Item &item : m_items)
        result.append(item.menuItem);
    return result;
}

void ShareMenu::addItem(const QString &title, bool enabled)
{
    m_items.append(Item{{title, enabled}, {}, {}});
}

void ShareMenu::removeAllItems()
{
    m_items.clear();
}

QList<ShareMenu::Item> ShareMenu::itemsTitled(const QString &title) const
{
    QList<Item> result;
    for (const Item &item : m_items)
        if (item.menuItem.title == title)
            result.append(item);
    return result;
}
