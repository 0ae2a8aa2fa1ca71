#pragma once

// Validation of algo create files ("algocreate_*_*.json", one JSON document creating one TWAP, VWAP or VP task)
// and of the lines of algo command files ("algocmd_*_*.csv"). Reentrant like the order-file validators.

#include "FileOrderRecords.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace filebasket {

const QStringList &algoCmdFileColumns();

bool checkAlgoCreateFile(
    const QByteArray &bytes, const QFileInfo &fileInfo, OrderResultRecord &result, FileRequestRecord &record, int kind);
bool checkAlgoCmdLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, OrderResultRecord &result,
    FileRequestRecord &record, int kind);

} // namespace filebasket
