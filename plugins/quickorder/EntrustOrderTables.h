#pragma once

#include "AgwEntrust.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QTableWidget;

// The order panel's two tables, the desk's open orders and its finished ones: their columns, their rows from the
// engine's book and the marks of locked orders. What a row does (cancel, lock, the menu) is the panel's.
class EntrustOrderTables
{
public:
    // Open-table columns the panel reads back.
    enum OpenColumn { OpenNumber = 1, OpenSide = 3, OpenMarket = 11 };

    // Put before the number of an order that cancel-all spares.
    static QString lockMark();

    EntrustOrderTables() = default;
    EntrustOrderTables(QTableWidget *open, QTableWidget *done);

    // Headers, delegates and widths of both tables.
    void setUp();

    // The newest rows of the engine's books, newest first; takes the engine's lock.
    static void takeNewest(const AgwEntrust &engine, std::vector<AgwOrderRow> &open, std::vector<AgwOrderRow> &done);

    // A quantity of a row in the panel's unit.
    using QuantityText = std::function<QString(const AgwOrderRow &row, int64_t quantity)>;
    // Rebuilds both tables; the selected open order stays selected, `locked` orders carry the mark.
    void fill(const std::vector<AgwOrderRow> &open, const std::vector<AgwOrderRow> &done, const QSet<QString> &locked,
        const QuantityText &quantityText);

    // The order numbers (without the mark) of open-table rows.
    QStringList numbersAt(const QList<int> &rows) const;
    // Marks or unmarks the open orders of these numbers, matched by number: the table may have been rebuilt since
    // they were picked.
    void markLocked(const QStringList &numbers, bool lock);

    // The selected open orders, read at once: a rebuild while a menu is open must not move its action to other
    // orders. Keyed by market, Shanghai first, rows in table order within a market.
    struct Selection
    {
        std::multimap<int, QString> unlocked;
        std::multimap<int, QString> locked;
        QStringList numbers; // without the mark
    };
    Selection selectedOpenOrders() const;

private:
    QTableWidget *open = nullptr;
    QTableWidget *done = nullptr;
};
