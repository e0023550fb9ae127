#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class FilterOptions;

// The proof filters menu: its entries' texts, which of them are in force, and the picks, which
// write the dashboard's status filter, order and reverse flag.
class FiltersMenuViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard footer")
    // "New", "In proofing", ... as the status table gives them.
    Q_PROPERTY(QStringList statusNames READ statusNames CONSTANT FINAL)
    // "Priority (default)", "Creation date", ... in the orders' declaration order.
    Q_PROPERTY(QStringList orderNames READ orderNames CONSTANT FINAL)
    // Index into statusNames of the status in force; -1 when none filters.
    Q_PROPERTY(int checkedStatus READ checkedStatus NOTIFY checksChanged FINAL)
    Q_PROPERTY(int checkedOrder READ checkedOrder NOTIFY checksChanged FINAL)
    Q_PROPERTY(bool reverseChecked READ reverseChecked NOTIFY checksChanged FINAL)

public:
    explicit FiltersMenuViewModel(FilterOptions &options, QObject *parent = nullptr);

    static QStringList statusNames();
    static QStringList orderNames();
    int checkedStatus() const;
    int checkedOrder() const;
    bool reverseChecked() const;

    // A second pick of the status in force clears the filter; another status replaces it.
    Q_INVOKABLE void pickStatus(int index);
    Q_INVOKABLE void pickOrder(int index);
    Q_INVOKABLE void toggleReverseOrder();
    // Order back to priority first, then not reversed; the status stays.
    Q_INVOKABLE void resetOrder();
    // Clears the status filter only.
    Q_INVOKABLE void clearFilters();

signals:
    void checksChanged();

private:
    FilterOptions &m_options;
};
