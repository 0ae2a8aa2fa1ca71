/*
 * Looks up the allotment numbers of new share subscriptions per fund account and lays them out as
 * table rows. The base class NewIssueSearchForm receives the columns and the reply message id,
 * while the overrides here supply the steps that depend on the record type. sendQuery sends the
 * request for one account, takeRecords copies that account's records from the shared business data
 * into m_infoByAccount, and buildRows turns the copies into text.
 */
#include "DistributeNumberSearchForm.h"

#include "NewIssueRequest.h"
#include "SignalCenter.h"

#include <MessageIdentifiers.h>
#include <RecordTextQt.h>

namespace multiacctdesk {

namespace {

} // namespace

DistributeNumberSearchForm::DistributeNumberSearchForm(QWidget *parent)
    : NewIssueSearchForm(QStringLiteral("DistributeNumberSearchForm"), QStringLiteral("dns"), 10,
        { { QStringLiteral("资金账户"), false, QStringLiteral("OrderConfirmModel_pt_fa") },
            { QStringLiteral("账户属性"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("证券名称"), false, QStringLiteral("stock_name") },
            { QStringLiteral("证券代码"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("配号日期"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("起始配号"), false, QStringLiteral("DNS_begin") },
            { QStringLiteral("配号数量"), true, QStringLiteral("basicFontColor") },
            { QStringLiteral("交易所"), false, QStringLiteral("basicFontColor") },
            { QStringLiteral("股东代码"), false, QStringLiteral("basicFontColor") } },
        MSG_NEW_SHARES_MATCHING_NO_REPLY, parent)
{
    // Queued, so the slot runs from the event loop of this form's thread and not inside the code
    // that emits the signal.
    connect(SignalCenter::GetInstance(), &SignalCenter::onDistuibuteNumSerReply, this,
        &DistributeNumberSearchForm::onDisNumSerReply, Qt::QueuedConnection);
}

// Turns one record into a row of plain text fields. The account is passed in by the caller, the
// market code becomes an exchange name, and the count is written as a signed 32-bit decimal.
DistributeNumberInfo DistributeNumberSearchForm::displayRow(
    const QString &fundAccount, const TSNewSharesMatchingNoInfoField &record)
{
    DistributeNumberInfo row;
    std::memset(&row, 0, sizeof row);
    fillRequestText(row.securityName, RecordText::toQString(record.securityName), 63);
    fillRequestText(row.securityCode, RecordText::toQString(record.securityCode), 63);
    fillRequestText(row.exchangeName, exchangeName(int(record.MarketCode)), 63);
    fillRequestText(row.stockAccount, RecordText::toQString(record.StockAccount), 63);
    fillRequestText(row.signDate, RecordText::toQString(record.signDate), 63);
    fillRequestText(row.signNumberNum, QString::number(qint32(record.signNumberNum)), 63);
    fillRequestText(row.startSignNumber, RecordText::toQString(record.startSignNumber), 63);
    fillRequestText(row.fundAccount, fundAccount, 63);
    return row;
}

QString DistributeNumberSearchForm::sendQuery(const QString &fundAccount)
{
    TSQueryNewSharesMatchingNoField request;
    std::memset(&request, 0, sizeof request);
    // The sequence text is returned to the caller as the handle of this request, so it has to be
    // the one filled into the request being sent.
    const QString seq = fillNewIssueCommon(request, fundAccount);
    fillRequestText(request.custId, fundAccount, 15);
    fillRequestText(request.startDate, startDate(), 63);
    fillRequestText(request.endDate, endDate(), 63);
    VexBizLogic::GetInstance()->sendNewSharesMatchingNoReq(request);
    return seq;
}

void DistributeNumberSearchForm::clearStore()
{
    // Empties the shared store for all accounts at once; the copies in m_infoByAccount are not
    // touched here.
    VexBusinessData::GetInstance()->ClearNewSharesMatchingNoInfo();
}

void DistributeNumberSearchForm::takeRecords(const QString &fundAccount)
{
    QList<TSNewSharesMatchingNoInfoField> records;
    VexBusinessData::GetInstance()->GetVexHrNewSharesMatchingNoInfo(fundAccount, records);
    // insert replaces the account's former list, so repeating a query does not double its rows.
    m_infoByAccount.insert(fundAccount, records);
}

// The nine cells must keep the order of the columns given in the constructor. Rows follow the
// order of fundAccounts(), and an account without stored records adds none, since value() then
// returns an empty list.
QList<QStringList> DistributeNumberSearchForm::buildRows() const
{
    QList<QStringList> rows;
    for (const QString &account : fundAccounts()) {
        for (const TSNewSharesMatchingNoInfoField &record : m_infoByAccount.value(account)) {
            const DistributeNumberInfo r = displayRow(account, record);
            const QString fundAccount = RecordText::toQString(r.fundAccount);
            rows << QStringList { fundAccount, accountTypeText(fundAccount), RecordText::toQString(r.securityName),
                RecordText::toQString(r.securityCode), RecordText::toQString(r.signDate),
                RecordText::toQString(r.startSignNumber), RecordText::toQString(r.signNumberNum),
                RecordText::toQString(r.exchangeName), RecordText::toQString(r.stockAccount) };
        }
    }
    return rows;
}

QString DistributeNumberSearchForm::failureText() const
{
    // %1 takes the fund account and %2 the reason, so both markers have to survive a change of
    // wording.
    return QStringLiteral("资金账户%1查询配号失败!\n失败原因：%2。");
}

} // namespace multiacctdesk
