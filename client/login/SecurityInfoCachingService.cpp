/*
 * Keeps a reply's security list as a CSV file and loads it back into the business data store.
 * Writing turns each record into a line with toCsvLine; reading splits the text with parseCsv and
 * rebuilds records with fromFields, so both directions depend on one column order, the one
 * header() names. Before a stored file is used, keepOnlyWholeCache tests it through
 * isReadableWhole and moves it aside if it fails. The record array of a reply passes to
 * onCachingSecurityInfo, which frees it whether or not the file could be written.
 */
#include "SecurityInfoCachingService.h"

#include "startup/ClientConstants.h"

#include <RecordText.h>
#include <VexBusinessData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace {

// One more than the highest index fromFields reads (10). A new column means changing this,
// header(), toCsvLine and fromFields together.
constexpr int kFieldCount = 11;

QString textOf(const char *member, std::size_t width)
{
    // strnlen stops at the member's width, so an array filled to its last byte without a NUL is
    // still read within its bounds.
    return QString::fromUtf8(member, static_cast<int>(::strnlen(member, width)));
}

template <std::size_t N> void fillText(char (&member)[N], const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    RecordText::fill(member, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString quoted(const QString &field)
{
    // A carriage return calls for quotes too: parseCsv drops an unquoted one that stands before a
    // line feed, so a last field ending in one would come back shorter. As an example, a,"b" is
    // written as "a,""b""".
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    QString text = field;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

SecurityInfoCachingService::SecurityInfoCachingService(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(
          filePath.isEmpty() ? QCoreApplication::applicationDirPath() + LoginConstants::SecurityInfoFile : filePath)
{
    // Queued connections look their argument types up by name, so the type must be registered
    // before the first reply is sent to the slot.
    qRegisterMetaType<TSQueryMdcSecurityInfoReplyField>("TSQueryMdcSecurityInfoReplyField");
}

QString SecurityInfoCachingService::filePath() const
{
    return m_filePath;
}

QString SecurityInfoCachingService::header()
{
    return QStringLiteral("SecurityType,SecuritySubType,ExchangeType,StockCode,CnCode,StockName,FinStatus,SloStatus,"
                          "OptionContractId,OptionContractMultiplierUnit,PinYinSymbol");
}

QString SecurityInfoCachingService::toCsvLine(const TSMdcSecurityInfoField &r)
{
    // The position of each entry is the index fromFields reads it from. MarketCode goes under the
    // ExchangeType column as its integer value.
    const QStringList fields {
        QString::number(r.SecurityType),
        quoted(textOf(r.SecuritySubType, sizeof r.SecuritySubType)),
        QString::number(static_cast<int>(r.MarketCode)),
        quoted(textOf(r.StockCode, sizeof r.StockCode)),
        quoted(textOf(r.CnCode, sizeof r.CnCode)),
        quoted(textOf(r.StockName, sizeof r.StockName)),
        QString::number(r.FinStatus),
        QString::number(r.SloStatus),
        quoted(textOf(r.OptionContractId, sizeof r.OptionContractId)),
        quoted(textOf(r.OptionContractMultiplierUnit, sizeof r.OptionContractMultiplierUnit)),
        quoted(textOf(r.PinYinSymbol, sizeof r.PinYinSymbol)),
    };
    return fields.join(QLatin1Char(','));
}

QList<QStringList> SecurityInfoCachingService::parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false; // something of the current field was read
    bool recordStarted = false;
    const int n = text.size();
    // A single pass: field collects characters, fields the finished fields of the line, records
    // the finished lines. The text "a""b",c followed by a line feed gives one record with the
    // fields a"b and c.
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            // Commas and line breaks inside quotes are field text, so the separator tests below
            // must not see them.
            continue;
        }
        // A quote opens a quoted field only as its first character; in ab"c it is kept as text.
        if (c == QLatin1Char('"') && !fieldStarted) {
            inQuotes = true;
            fieldStarted = recordStarted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            fieldStarted = false;
            recordStarted = true;
        } else if (c == QLatin1Char('\n')) {
            // A blank line also makes a record, of one empty field; onReadSecurityInfo drops it by
            // its size.
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            fieldStarted = recordStarted = false;
        } else if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
            continue;
        } else {
            field += c;
            fieldStarted = recordStarted = true;
        }
    }
    // Text without a final line feed still has a record pending: "a," ends as a and an empty
    // field. After a final line feed the flags are false and no extra record appears.
    if (recordStarted || fieldStarted || !field.isEmpty()) {
        fields << field;
        records << fields;
    }
    return records;
}

TSMdcSecurityInfoField SecurityInfoCachingService::fromFields(const QStringList &f)
{
    TSMdcSecurityInfoField r;
    // Starting from zeroes matters for short input as well: value() gives an empty string past the
    // end of the list, and toInt() gives 0 for text that is not a number.
    std::memset(&r, 0, sizeof r);
    r.SecurityType = f.value(0).toInt();
    fillText(r.SecuritySubType, f.value(1));
    r.MarketCode = static_cast<TSMarketCodeEnum>(f.value(2).toInt());
    fillText(r.StockCode, f.value(3));
    fillText(r.CnCode, f.value(4));
    fillText(r.StockName, f.value(5));
    r.FinStatus = f.value(6).toInt();
    r.SloStatus = f.value(7).toInt();
    fillText(r.OptionContractId, f.value(8));
    fillText(r.OptionContractMultiplierUnit, f.value(9));
    fillText(r.PinYinSymbol, f.value(10));
    return r;
}

TSQueryMdcSecurityInfoReplyField SecurityInfoCachingService::copyReply(const TSQueryMdcSecurityInfoReplyField &reply)
{
    TSQueryMdcSecurityInfoReplyField copy = reply;
    // The struct copy shares the source's array at first; the pointer is cleared so that the copy
    // never owns an array it did not allocate.
    copy.mdcSecurityInfo = nullptr;
    copy.count = 0;
    if (reply.mdcSecurityInfo && reply.count > 0) {
        copy.mdcSecurityInfo = new TSMdcSecurityInfoField[static_cast<std::size_t>(reply.count)];
        std::copy(reply.mdcSecurityInfo, reply.mdcSecurityInfo + reply.count, copy.mdcSecurityInfo);
        copy.count = reply.count;
    } else if (reply.mdcSecurityInfo) {
        // An array without records becomes one zeroed element with count 0. The pointer stays
        // non-null, which makes onCachingSecurityInfo write the header line.
        copy.mdcSecurityInfo = new TSMdcSecurityInfoField[1]();
    }
    return copy;
}

bool SecurityInfoCachingService::isReadableWhole(const QString &path, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return fail(QStringLiteral("NUL bytes"));
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars is above 0 when the file ends inside a multi-byte character, such as after
    // two of the three bytes of a Chinese one.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return fail(QStringLiteral("not UTF-8"));
    const QList<QStringList> records = parseCsv(text);
    if (records.isEmpty() || records.first().join(QLatin1Char(',')) != header())
        return fail(QStringLiteral("no header line"));
    // The header counts as a record, so two is the least that holds a security.
    if (records.size() < 2)
        return fail(QStringLiteral("no securities"));
    if (records.last().size() != kFieldCount)
        return fail(QStringLiteral("cut short in its last line"));
    return true;
}

bool SecurityInfoCachingService::keepOnlyWholeCache(const QString &path)
{
    QString why;
    if (isReadableWhole(path, &why))
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString aside = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    // QFile::rename does not overwrite, so a second failure within the same second gets the ending
    // -1, the next -2.
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    const bool moved = QFile::rename(path, aside);
    if (!moved)
        QFile::remove(path);
    qWarning().noquote() << QStringLiteral("security cache %1 cannot be read whole (%2); %3, the list is asked of the "
                                           "gateway again")
                                .arg(path, why, moved ? QStringLiteral("kept as ") + aside : QStringLiteral("removed"));
    return false;
}

void SecurityInfoCachingService::releaseRecords(TSQueryMdcSecurityInfoReplyField &reply)
{
    delete[] reply.mdcSecurityInfo;
    reply.mdcSecurityInfo = nullptr;
    reply.count = 0;
}

void SecurityInfoCachingService::onCachingSecurityInfo(TSQueryMdcSecurityInfoReplyField reply)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // Written whole or not at all: a failure keeps yesterday's file and the next start asks the gateway again.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "fail to open file:" << LoginConstants::SecurityInfoFile;
        releaseRecords(reply);
        return;
    }
    // With a null array nothing is written and commit leaves an empty file, which
    // UserLoginView::checkSecurityInfoUpdated turns down by its size.
    if (reply.mdcSecurityInfo) {
        QByteArray data = header().toUtf8() + '\n';
        for (int i = 0; i < reply.count; ++i)
            data += toCsvLine(reply.mdcSecurityInfo[i]).toUtf8() + '\n';
        file.write(data);
    }
    releaseRecords(reply);
    // commit() also fails after an earlier write error, so the result of write() needs no test of
    // its own.
    if (!file.commit()) {
        qDebug().noquote() << "fail to write file:" << LoginConstants::SecurityInfoFile << file.errorString();
        return;
    }
    emit sigSecurityInfoCachingSucceeded();
}

void SecurityInfoCachingService::onReadSecurityInfo()
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "fail to open file:" << LoginConstants::SecurityInfoFile;
        return;
    }
    // The file is not tested as a whole here: the login service asks for this read when the
    // start-up check has accepted the day's file.
    const QList<QStringList> records = parseCsv(QString::fromUtf8(file.readAll()));
    file.close();

    QList<TSMdcSecurityInfoField> list;
    // The first record is the header; data records are numbered from 1.
    for (int i = 1; i < records.size(); ++i) {
        const QStringList &fields = records.at(i);
        if (fields.size() != kFieldCount) {
            qDebug().noquote() << QStringLiteral("证券信息第 %1 读取出错！").arg(i);
            continue;
        }
        const TSMdcSecurityInfoField record = fromFields(fields);
        // Records with another SecurityType are left out of the store although they stay in the
        // file.
        if (record.SecurityType == 2 || record.SecurityType == 3 || record.SecurityType == 4)
            list.append(record);
    }
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
}
