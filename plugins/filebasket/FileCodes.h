#pragma once

// The codes that the file-order result files and the account download files use for order statuses, order types
// and sides, and the side table of request files. Pure functions, safe on any thread.

#include <QString>

namespace filebasket {

// Order status to the "order_status" code; -1 for statuses without one.
int orderStatusToFileCode(int status);
// Order status to the "exec_type" character: '0', '1', '4' or 'F'.
char orderStatusToExecType(int status);
// Order type to the "order_type" text; empty for types without a code.
QString orderTypeToFileCode(int orderType);
// Side to the "side" text; "0" for sides without a code.
QString sideToFileCode(int side);

// The side column of a margin order file: the nine codes "1" "2" "3" "4" "S" "B" "N" "U" "T", compared exactly;
// 0 for anything else.
int parseFileSide(QString text);
// The side column of an order file and of an algo create file: every code of the side table; 0 for anything else.
int parseOrderFileSide(const QString &text);

} // namespace filebasket
