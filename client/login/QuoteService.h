#pragma once

#include <QuoteApiRecords.h>

#include <QMetaType>
#include <QObject>
#include <QString>

Q_DECLARE_METATYPE(SMDLoginReq)

// The quote-gateway half of the login, on a thread of its own beside the trade login. The answer to the login
// arrives later through the quote session's callbacks.
class QuoteService : public QObject
{
    Q_OBJECT

public:
    explicit QuoteService(QObject *parent = nullptr);

public slots:
    void initQuote(const QString &strQuoteIP, const QString &strQuotePort, const QString &strQuoteURL);
    void requestLogin(SMDLoginReq param);
};
