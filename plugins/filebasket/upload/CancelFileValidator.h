#pragma once

// Validation of the lines of cancel files ("cancel_*_*.csv", ordinary accounts) and margin cancel files
// ("margincancel_*_*.csv", credit accounts). An accepted data line fills the record's cancel request, completed
// from the order being cancelled as the store holds it.

#include "FileOrderRecords.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace filebasket {

const QStringList &cancelFileColumns();
const QStringList &marginCancelFileColumns();

bool checkCancelLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, CancelResultRecord &result,
    FileRequestRecord &record, int kind);
bool checkMarginCancelLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, CancelResultRecord &result,
    FileRequestRecord &record, int kind);
void completeCancelRequest(TSSingleCancellationField &request);

} // namespace filebasket
