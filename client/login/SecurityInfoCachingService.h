#pragma once

#include <TradeRecords.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

Q_DECLARE_METATYPE(TSQueryMdcSecurityInfoReplyField)

// The day's list of tradable securities kept in "config/security_info.csv" beside the program, so that the
// gateway is asked for it at most once a day. Runs on a thread of its own; its slots are reached by queued
// connections.
//
// File: UTF-8, lines ending in "\n", a header line, then one line of 11 fields per security. A field that holds
// a comma, a quote or a line break is quoted ("...", inner quotes doubled); files written before quoting was
// introduced read the same, since their fields never start with a quote.
class SecurityInfoCachingService : public QObject
{
    Q_OBJECT

public:
    // `filePath` defaults to the application folder + "/config/security_info.csv".
    explicit SecurityInfoCachingService(const QString &filePath = QString(), QObject *parent = nullptr);

    QString filePath() const;

    static QString header();
    static QString toCsvLine(const TSMdcSecurityInfoField &record);
    // Splits the text into records of fields; quoted fields may hold commas and line breaks.
    static QList<QStringList> parseCsv(const QString &text);
    // Fills a zeroed record from 11 fields; text members are cut to their width on a character boundary.
    static TSMdcSecurityInfoField fromFields(const QStringList &fields);
    // A reply whose record array is a new[] copy of `reply`'s: the gateway client frees its own array when its
    // callback returns, so the reply must be copied before it travels to this service.
    static TSQueryMdcSecurityInfoReplyField copyReply(const TSQueryMdcSecurityInfoReplyField &reply);
    // Whether the file can be read whole: UTF-8 without NUL bytes, the header first, and a last record of 11
    // fields (a file cut short ends in the middle of one). Malformed lines inside are skipped on reading, as
    // ever. `why` says what is wrong.
    static bool isReadableWhole(const QString &path, QString *why = nullptr);
    // A day's cache that cannot be read whole is set aside (renamed "<file>.damaged-<time>") with a warning, so
    // that the list is asked of the gateway again; true when the file may be used.
    static bool keepOnlyWholeCache(const QString &path);
    // Frees the (new[]) record array of a reply and clears its pointer and count.
    static void releaseRecords(TSQueryMdcSecurityInfoReplyField &reply);

public slots:
    // Writes the file from the reply (whole or not at all), releases the reply's records, and signals success.
    void onCachingSecurityInfo(TSQueryMdcSecurityInfoReplyField reply);
    // Loads the stocks, funds and bonds of the file into the business data store.
    void onReadSecurityInfo();

signals:
    void sigSecurityInfoCachingSucceeded();

private:
    QString m_filePath;
};
