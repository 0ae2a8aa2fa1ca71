#pragma once

#include "SubjectInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace algodesk {

// What one basket file import did: the counts and line lists of its report (line 1 is the header).
struct BasketImportReport
{
    QString fileName;
    int imported = 0;
    int errors = 0;
    int repeated = 0;
    QString errorLines = QStringLiteral("0");
    QString repeatedLines = QStringLiteral("0");
    QString summary() const;
};

// The basket CSV files the basket manager exchanges with the user: "证券代码,证券名称,市场类别,数量,绝对权重".
namespace BasketCsv {

QString header();

// The records of a file's bytes: a byte-order mark selects its encoding; without one the bytes are read as UTF-8
// when they are valid UTF-8, else as GBK. Fields may be quoted ("a,b", doubled quotes, line breaks inside), as
// this terminal writes names that hold a separator; older files have no quotes. "\n" and "\r\n" end records.
QList<QStringList> readRecords(const QByteArray &bytes);

// The rows of a file's records after the header, by the import rules; `known` looks a security key up and
// gives its name (false: unknown security). Keys already taken from this file count as repeated rows.
QList<SubjectInfo> importRows(const QList<QStringList> &records, BasketImportReport &report,
    const std::function<bool(const QString &key, QString *name)> &known);

// The export of `rows`: UTF-8 with a byte-order mark, the header, one line per row ended by "\n" but the last.
QByteArray exportBytes(const QList<SubjectInfo> &rows);

// Copies the sample file over `target` through a temporary file and a rename, so that a failed copy leaves the
// old target as it was.
bool copySample(const QString &sample, const QString &target, QString *error = nullptr);

} // namespace BasketCsv
} // namespace algodesk
