#pragma once

// Validation of the lines of order files ("order_*_*.csv") and margin order files ("marginorder_*_*.csv").
// An accepted data line fills the record's order request; a rejected line leaves its message in the result's
// error text (and in the record's). Reentrant: each call uses only its own line and records and reads the store
// through its thread-safe getters.

#include "FileOrderRecords.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace filebasket {

// The header columns of the two files, in order.
const QStringList &orderFileColumns();
const QStringList &marginOrderFileColumns();

// Order type from the columns order_type, time_in_force, max_price_levels and min_qty (with the quantity for the
// fill-or-kill row); 0 when no row of the mapping matches.
int mapFileOrderType(
    const QString &orderType, const QString &timeInForce, unsigned maxPriceLevels, qint64 minQty, double quantity);

// True for a finite, non-negative plain decimal ("12", "10.5", ".5"); false for "1O.5", "inf", "nan", "-1", "1e3".
bool parseFileDecimal(const QString &text, double *value);

// What the lines of one file share: its name, the terminal's feature code, and the answers about each fund
// account and its stock accounts, looked up once per file rather than once per line. Kept for one reading of one
// file (with the same store behind it), never across files.
struct OrderFileContext
{
    QString fileName;
    bool named = false;
    QByteArray featureCode;
    bool featured = false;
    struct Account
    {
        bool exists = false;
        int type = 0;
        QHash<QString, bool> stockAccounts;
    };
    QHash<QString, Account> accounts;
};

// Without a context each line looks everything up itself.
bool checkOrderLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, OrderResultRecord &result,
    FileRequestRecord &record, int kind, OrderFileContext *context = nullptr);
bool checkMarginOrderLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, OrderResultRecord &result,
    FileRequestRecord &record, int kind, OrderFileContext *context = nullptr);

// The refusal text for a column that is sent as single-byte text but holds a character that would not arrive as
// written (a control character such as NUL, or anything beyond printable ASCII: bytes that are not UTF-8 read as
// U+FFFD); empty when every column given is clean. columns[i] names fields[indexes[i]].
QString unsendableText(
    const QStringList &fields, const QStringList &columns, std::initializer_list<int> indexes, int lineIndex);

// Sets a rejection's message in both records (the request's copy cut to its width on a character boundary).
void rejectWith(OrderResultRecord &result, FileRequestRecord &record, const QString &message);

} // namespace filebasket
