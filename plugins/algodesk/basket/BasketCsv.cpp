/*
 * Converts basket files to rows and back. An import passes the bytes through readRecords(), which
 * decodes and splits them, and then through importRows(), which checks each record and gathers the
 * figures that summary() prints. Record i of the list is line i + 1 of the report, so blank lines
 * must keep their place between the two steps. exportBytes() writes the columns in the order
 * importRows() reads them.
 */
#include "BasketCsv.h"

#include <DetailViewSupport.h>
#include <RecordText.h>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextCodec>

namespace algodesk {

namespace {

bool isNumber(const QString &field)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // The length limit comes before the conversion, so toLongLong() cannot overflow. "2147483647"
    // passes, "2147483648" does not, and neither does a field of eleven digits with leading zeros.
    return digits.match(field).hasMatch() && field.size() <= 10 && field.toLongLong() <= 0x7fffffff;
}

QString decode(const QByteArray &bytes)
{
    if (QTextCodec *byMark = QTextCodec::codecForUtfText(bytes, nullptr)) {
        QString text = byMark->toUnicode(bytes);
        // A mark left in the text would become part of the first field.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    // The state object collects the count of invalid sequences, which decides whether the UTF-8
    // reading is kept.
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // Without a GBK codec the UTF-8 reading is returned, replacement characters included.
    return gbk ? gbk->toUnicode(bytes) : text;
}

} // namespace

QString BasketImportReport::summary() const
{
    return QStringLiteral("文件 %1中，待导入证券条目%2条，此次正确导入%3条。另有错误条目%4条(分别在%5行)，重复条目%6条("
                          "分别在%7行)。")
        .arg(fileName)
        .arg(imported + errors + repeated)
        .arg(imported)
        .arg(errors)
        .arg(errorLines)
        .arg(repeated)
        .arg(repeatedLines);
}

namespace BasketCsv {

QString header()
{
    return QStringLiteral("证券代码,证券名称,市场类别,数量,绝对权重");
}

QList<QStringList> readRecords(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    QList<QStringList> records;
    QStringList fields;
    QString field;
    // While quoted is set, commas and line breaks are plain text. any records that the line held a
    // comma or an opening quote, which tells a line with empty fields from a blank one.
    bool quoted = false;
    bool any = false;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one quote character and the second is skipped; a
                // single one closes the quoted part. "a""b" in quotes thus reads as a"b.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at its start; after other characters it is kept as
        // text.
        if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))) {
            if (c == QLatin1Char('\r'))
                ++i;
            fields << field;
            // A blank line is stored as an empty record instead of being dropped, since the line
            // numbers of the report are counted from the position in this list.
            records << (any || !fields.first().isEmpty() ? fields : QStringList());
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // Takes in a last record without a line break. After a closing line break both are empty and
    // no extra record appears.
    if (!field.isEmpty() || !fields.isEmpty()) {
        fields << field;
        records << fields;
    }
    return records;
}

QList<SubjectInfo> importRows(const QList<QStringList> &records, BasketImportReport &report,
    const std::function<bool(const QString &key, QString *name)> &known)
{
    QList<SubjectInfo> rows;
    QStringList errorLines;
    QStringList repeatedLines;
    QSet<QString> taken;
    for (int i = 1; i < records.size(); ++i) {
        const QStringList &record = records.at(i);
        const QString lineNo = QString::number(i + 1);
        if (record.isEmpty())
            continue;
        auto error = [&] {
            ++report.errors;
            errorLines << lineNo;
        };
        if (record.size() < 5) {
            error();
            continue;
        }
        QString code = record.at(0).trimmed();
        // Restores leading zeros: "1" becomes "000001", which gives the key "000001.2" with market
        // 2.
        if (code.size() < 6)
            code = QStringLiteral("%1").arg(code.toInt(), 6, 10, QLatin1Char('0'));
        const QString marketText = record.at(2).trimmed();
        const QString q = record.at(3).trimmed();
        const QString w = record.at(4).trimmed();
        const QString key = QStringLiteral("%1.%2").arg(code, marketText);
        QString name;
        const bool qNumber = isNumber(q);
        const bool wNumber = isNumber(w);
        // known() stands first so that name is filled for every row that passes. "100" with an
        // empty weight is accepted, as is "0" with "5"; "1.5", "-3", two empty fields and "0" with
        // "0" or an empty field are errors.
        const bool bad = !known(key, &name) || (q.isEmpty() && w.isEmpty())
            || q.contains(QLatin1Char('.')) || w.contains(QLatin1Char('.')) || q.contains(QLatin1Char('-'))
            || w.contains(QLatin1Char('-')) || (q == QLatin1String("0") && w.isEmpty())
            || (w == QLatin1String("0") && q.isEmpty()) || (!qNumber && !wNumber) || (q.isEmpty() && !wNumber)
            || (w.isEmpty() && !qNumber) || (q == QLatin1String("0") && w == QLatin1String("0"))
            || (q == QLatin1String("0") && !wNumber) || (w == QLatin1String("0") && !qNumber)
            // A field that is neither empty nor a number within 32 bits is no quantity or weight.
            || (!q.isEmpty() && !qNumber) || (!w.isEmpty() && !wNumber);
        if (bad) {
            error();
            continue;
        }
        // Checked after the errors, so a wrong row does not take its key and a later correct one
        // is still imported. Among correct rows the first wins.
        if (taken.contains(key)) {
            ++report.repeated;
            repeatedLines << lineNo;
            continue;
        }
        SubjectInfo row;
        const QByteArray codeBytes = code.toUtf8();
        const QByteArray nameBytes = name.toUtf8();
        RecordText::fill(row.securityCode, codeBytes.constData(), std::size_t(codeBytes.size()));
        RecordText::fill(row.securityName, nameBytes.constData(), std::size_t(nameBytes.size()));
        row.market = marketText.toInt();
        // An empty field is stored as 0; the checks above have ruled out any other text that is
        // not a number.
        row.basketQuantity = qNumber ? q.toInt() : 0;
        row.weight = wNumber ? w.toInt() : 0;
        row.checked = false;
        rows << row;
        taken.insert(key);
        ++report.imported;
    }
    report.errorLines = errorLines.isEmpty() ? QStringLiteral("0") : errorLines.join(QLatin1Char(','));
    report.repeatedLines = repeatedLines.isEmpty() ? QStringLiteral("0") : repeatedLines.join(QLatin1Char(','));
    return rows;
}

QByteArray exportBytes(const QList<SubjectInfo> &rows)
{
    QStringList lines { header() };
    for (const SubjectInfo &row : rows) {
        lines << QStringList { DetailView::csvField(QString::fromUtf8(row.securityCode)),
                     DetailView::csvField(QString::fromUtf8(row.securityName)), QString::number(row.market),
                     QString::number(row.basketQuantity), QString::number(row.weight) }
                     .join(QLatin1Char(','));
    }
    // The mark makes readRecords() choose UTF-8 when the file is imported again.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QLatin1Char('\n')).toUtf8();
}

bool copySample(const QString &sample, const QString &target, QString *error)
{
    QFile in(sample);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    // readAll() returns bytes even after a read error, so the error state is checked as well. A
    // short write counts as a failure too.
    if (in.error() != QFileDevice::NoError || out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        if (error)
            *error = in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
        return false;
    }
    // The target is replaced only here; each earlier return leaves it untouched.
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace BasketCsv
} // namespace algodesk
