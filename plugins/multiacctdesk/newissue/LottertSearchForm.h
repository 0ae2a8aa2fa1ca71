#pragma once

#include "NewIssueSearchForm.h"

#include <TradeRecords.h>

namespace multiacctdesk {

// One display row of the winning lots: bounded UTF-8 copies of the record's texts.
struct LotteryInfo
{
    char stockAccount[64];
    char fundAccount[64];
    char date[64];
    char deductionDate[64];
    char exchangeName[64];
    char securityName[64];
    char securityCode[64];
    char biddNum[64];
    char optBusinessPrice[64];
};

// The winning lots (中签) of the logged-in subscription accounts over a date range.
class LottertSearchForm : public NewIssueSearchForm
{
    Q_OBJECT

public:
    explicit LottertSearchForm(QWidget *parent = nullptr);

    static LotteryInfo displayRow(const QString &fundAccount, const TSNewWinningLotInfoField &record);

public slots:
    void onLotterySerReply(QVariantMap data) { onReply(data); }

protected:
    QString sendQuery(const QString &fundAccount) override;
    void clearStore() override;
    void clearRecords() override { m_infoByAccount.clear(); }
    void takeRecords(const QString &fundAccount) override;
    QList<QStringList> buildRows() const override;
    QString failureText() const override;

private:
    QMap<QString, QList<TSNewWinningLotInfoField>> m_infoByAccount;
};

} // namespace multiacctdesk
