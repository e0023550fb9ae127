/*
 * Turns menu picks into FilterOptions setters, and reads the options back as indexes into the
 * fixed status and order tables. The three check properties share one notify signal. It is raised
 * whenever the status, the order or the reverse flag changes, whoever changed it.
 */
#include "FiltersMenuViewModel.h"

#include "FilterOptions.h"

using Halvane::ProofOrderingEnum;

FiltersMenuViewModel::FiltersMenuViewModel(FilterOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    // Search and folder changes aren't connected, since they don't move any check.
    for (const auto changed : {&FilterOptions::statusChanged, &FilterOptions::orderChanged,
                               &FilterOptions::reverseOrderChanged})
        connect(&m_options, changed, this, &FiltersMenuViewModel::checksChanged);
}

QStringList FiltersMenuViewModel::statusNames()
{
    QStringList names;
    for (const Halvane::ProofStatus &status : Halvane::proofStatuses())
        names.append(status.name);
    return names;
}

QStringList FiltersMenuViewModel::orderNames()
{
    QStringList names;
    for (const ProofOrderingEnum order : Halvane::allCases<ProofOrderingEnum>())
        names.append(Halvane::rawValue(order));
    return names;
}

int FiltersMenuViewModel::checkedStatus() const
{
    const auto status = m_options.status();
    if (!status)
        return -1;
    const auto &statuses = Halvane::proofStatuses();
    // Matched by id, so a held status still finds its entry even if its other fields differ; an id
    // that isn't in the table gives -1, the same as no filter.
    for (int i = 0; i < statuses.size(); ++i)
        if (statuses.at(i).id == status->id)
            return i;
    return -1;
}

int FiltersMenuViewModel::checkedOrder() const
{
    return int(Halvane::allCases<ProofOrderingEnum>().indexOf(m_options.order()));
}

bool FiltersMenuViewModel::reverseChecked() const
{
    return m_options.reverseOrder();
}

void FiltersMenuViewModel::pickStatus(int index)
{
    const auto &statuses = Halvane::proofStatuses();
    if (index < 0 || index >= statuses.size())
        return;
    const Halvane::ProofStatus &picked = statuses.at(index);
    const auto current = m_options.status();
    // Compared by id, as in checkedStatus, so the toggle follows the same identity that the check
    // mark shows.
    if (current && current->id == picked.id)
        m_options.setStatus(std::nullopt);
    else
        m_options.setStatus(picked);
}

void FiltersMenuViewModel::pickOrder(int index)
{
    const auto orders = Halvane::allCases<ProofOrderingEnum>();
    if (index >= 0 && index < orders.size())
        m_options.setOrder(orders.at(index));
}

void FiltersMenuViewModel::toggleReverseOrder()
{
    m_options.setReverseOrder(!m_options.reverseOrder());
}

void FiltersMenuViewModel::resetOrder()
{
    // Two separate setters, so a reset can give up to two checksChanged emissions and two trigger
    // announcements; a setter whose value already holds emits nothing.
    m_options.setOrder(ProofOrderingEnum::priority);
    m_options.setReverseOrder(false);
}

void FiltersMenuViewModel::clearFilters()
{
    // Order and reverse flag are left as they are, so checksChanged fires only if a status was in
    // force.
    m_options.setStatus(std::nullopt);
}
