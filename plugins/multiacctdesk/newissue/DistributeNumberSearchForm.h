#pragma once

#include "NewIssueSearchForm.h"

#include <TradeRecords.h>

namespace multiacctdesk {

// One display row of the allotment numbers: bounded UTF-8 copies of the record's texts.
struct DistributeNumberInfo
{
    char securityName[64];
    char securityCode[64];
    char exchangeName[64];
    char stockAccount[64];
    char signDate[64];
    char signNumberNum[64];
    char startSignNumber[64];
    char fundAccount[64];
};

// The allotment numbers (配号) of the logged-in subscription accounts over a date range.
class DistributeNumberSearchForm : public NewIssueSearchForm
{
    Q_OBJECT

public:
    explicit DistributeNumberSearchForm(QWidget *parent = nullptr);

    static DistributeNumberInfo displayRow(const QString &fundAccount, const TSNewSharesMatchingNoInfoField &record);

public slots:
    void onDisNumSerReply(QVariantMap data) { onReply(data); }

protected:
    QString sendQuery(const QString &fundAccount) override;
    void clearStore() override;
    void clearRecords() override { m_infoByAccount.clear(); }
    void takeRecords(const QString &fundAccount) override;
    QList<QStringList> buildRows() const override;
    QString failureText() const override;

private:
    QMap<QString, QList<TSNewSharesMatchingNoInfoField>> m_infoByAccount;
};

} // namespace multiacctdesk
