#pragma once

#include <QObject>
#include <QVariantMap>

// The fund transfer desk's signal hub: the bus endpoint re-emits every delivery here and the two pages listen.
// One instance per process, created by its first use (the desk page's Initialize, on the GUI thread).
class FundsdeskSignalCenter : public QObject
{
    Q_OBJECT

public:
    static FundsdeskSignalCenter *GetInstance();

signals:
    void signalMarginFundUpdate(QVariantMap data);
    void sigFundUpdate(QVariantMap data);
    void signalSecTransferResponse(QVariantMap data);
    void signalSecTransferHistoryResponse(QVariantMap data);
    void signalSecTransferCustBankResponse(QVariantMap data);
    void signalTransferReply(QVariantMap data);
    void signalTransferRecordReply(QVariantMap data);
    void signalAllFundReply(QVariantMap data);
    void sigAccountLogin(QVariantMap data);

private:
    FundsdeskSignalCenter() = default;
};
