/*
 * Queries the winning lots of new share subscriptions for a fund account over the form's date
 * range and turns the records into table rows. The base form drives the steps through the
 * overrides: sendQuery issues a request, takeRecords copies an account's records out of the shared
 * business data store, and buildRows formats the copies for display. The store is cleared through
 * clearStore, while the form's own copies stay in m_infoByAccount.
 */
#include "LottertSearchForm.h"

#include "NewIssueRequest.h"
#include "SignalCenter.h"

#include <MessageIdentifiers.h>
#include <RecordTextQt.h>

namespace multiacctdesk {

namespace {

} // namespace

// The ten columns listed here must keep the order in which buildRows fills its cells, as the two
// are matched by position only.
LottertSearchForm::LottertSearchForm(QWidget *parent)
    : NewIssueSearchForm(QStringLiteral("LottertSearchForm"), QStringLiteral("ls"), 0,
        { { QStringLiteral("资金账户"), false, QStringLiteral("OrderConfirmModel_pt_fa") },
            { QStringLiteral("账户属性"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("中签日期"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("缴款日期"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("证券名称"), false, QStringLiteral("stock_name") },
            { QStringLiteral("证券代码"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("中签数量"), true, QStringLiteral("basicFontColor") },
            { QStringLiteral("中签价格"), true, QStringLiteral("lottery_price") },
            { QStringLiteral("交易所"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("股东代码"), false, QStringLiteral("basicFontColor") } },
        MSG_NEW_SHARES_WINNING_LOT_REPLY, parent)
{
    // Queued, so the reply is handled from this form's event loop and not inside the emitter's
    // call.
    connect(SignalCenter::GetInstance(), &SignalCenter::onLotterySerReply, this, &LottertSearchForm::onLotterySerReply,
        Qt::QueuedConnection);
}

// Needs no form state beyond its arguments. The fund account comes from the caller, while the
// stock account is read from the record.
LotteryInfo LottertSearchForm::displayRow(const QString &fundAccount, const TSNewWinningLotInfoField &record)
{
    LotteryInfo row;
    // Zeroed first so that no byte of the row is left undefined, whatever the copies below write.
    std::memset(&row, 0, sizeof row);
    fillRequestText(row.stockAccount, RecordText::toQString(record.stock_account), 63);
    fillRequestText(row.fundAccount, fundAccount, 63);
    fillRequestText(row.date, RecordText::toQString(record.date), 63);
    fillRequestText(row.deductionDate, RecordText::toQString(record.deductionDate), 63);
    fillRequestText(row.exchangeName, exchangeName(int(record.MarketCode)), 63);
    fillRequestText(row.securityName, RecordText::toQString(record.securityName), 63);
    fillRequestText(row.securityCode, RecordText::toQString(record.securityCode), 63);
    fillRequestText(row.biddNum, QString::number(qint32(record.biddNum)), 63);
    // Fixed at two decimals, so 12.5 is shown as 12.50.
    fillRequestText(row.optBusinessPrice, QString::number(record.optBusinessPrice, 'f', 2), 63);
    return row;
}

QString LottertSearchForm::sendQuery(const QString &fundAccount)
{
    TSQueryNewSharesWinningLotField request;
    // Must come before fillNewIssueCommon, or the common fields it sets would be wiped.
    std::memset(&request, 0, sizeof request);
    const QString seq = fillNewIssueCommon(request, fundAccount);
    fillRequestText(request.custId, fundAccount, 15);
    fillRequestText(request.start_date, startDate(), 63);
    fillRequestText(request.end_date, endDate(), 63);
    VexBizLogic::GetInstance()->sendNewSharesWinningLotReq(request);
    // The text obtained from fillNewIssueCommon goes back to the caller as the identifier of this
    // request.
    return seq;
}

void LottertSearchForm::clearStore()
{
    VexBusinessData::GetInstance()->ClearNewSharesWinningLotInfo();
}

// Inserting replaces the account's earlier list, so taking the records twice does not double the
// rows.
void LottertSearchForm::takeRecords(const QString &fundAccount)
{
    QList<TSNewWinningLotInfoField> records;
    VexBusinessData::GetInstance()->GetVexHrNewSharesWinningLotInfo(fundAccount, records);
    m_infoByAccount.insert(fundAccount, records);
}

// Rows follow the order of fundAccounts(), and within an account the order of its records. An
// account without records adds no row: two records for the first account and none for the second
// give two rows.
QList<QStringList> LottertSearchForm::buildRows() const
{
    QList<QStringList> rows;
    for (const QString &account : fundAccounts()) {
        for (const TSNewWinningLotInfoField &record : m_infoByAccount.value(account)) {
            const LotteryInfo r = displayRow(account, record);
            const QString fundAccount = RecordText::toQString(r.fundAccount);
            rows << QStringList { fundAccount, accountTypeText(fundAccount), RecordText::toQString(r.date),
                RecordText::toQString(r.deductionDate), RecordText::toQString(r.securityName),
                RecordText::toQString(r.securityCode), RecordText::toQString(r.biddNum),
                RecordText::toQString(r.optBusinessPrice), RecordText::toQString(r.exchangeName),
                RecordText::toQString(r.stockAccount) };
        }
    }
    return rows;
}

// The first placeholder stands for the fund account and the second for the reason, so a reworded
// text has to keep both.
QString LottertSearchForm::failureText() const
{
    return QStringLiteral("资金账户%1查询中签信息失败!\n失败原因：%2。");
}

} // namespace multiacctdesk
