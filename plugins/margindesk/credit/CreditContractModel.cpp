/*
 * Keeps the contracts in a map and shows a filtered list of that map's keys as table rows.
 * queryContractInfos only sends requests; the rows change later, when slotContractInfosUpdated
 * rereads the store. A reload rebuilds the map and then the key list, while a filter change
 * rebuilds just the key list, both inside a model reset. Cell texts are made on demand in
 * displayText, which looks up security names and quotes in the store each time.
 */
#include "CreditContractModel.h"

#include "CreditQueries.h"
#include "MargindeskBackstage.h"

#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>
#include <QtDebug>

#include <cmath>

namespace margindesk {

namespace {

// The order here fixes the column numbers used in displayText, data and MarketValueColumn.
// Financing has 8 + 6 + 4 = 18 columns and short-sell 8 + 4 + 4 = 16; the last one has an empty
// title in both.
QStringList headersOf(CreditContractModel::Kind kind)
{
    QStringList headers { QStringLiteral("序号"), QStringLiteral("资金账号"), QStringLiteral("合约状态"),
        QStringLiteral("开仓日期"), QStringLiteral("仓单到期日"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("合约号") };
    if (kind == CreditContractModel::Financing)
        headers << QStringLiteral("融资买入金额") << QStringLiteral("已偿还金额") << QStringLiteral("开仓价")
                << QStringLiteral("融资负债市值") << QStringLiteral("今日卖券还款金额")
                << QStringLiteral("今日直接还款金额");
    else
        headers << QStringLiteral("融券数量") << QStringLiteral("已偿还数量") << QStringLiteral("开仓价")
                << QStringLiteral("融券负债市值");
    headers << QStringLiteral("未结利息费用") << QStringLiteral("已结利息费用") << QStringLiteral("已还利息费用")
            << QString();
    return headers;
}

// Builds the store's lookup key from code and market: code "123456" in market 101 gives
// "123456.101". Spaces are removed so that a padded code still finds its entry.
QString securityKey(const TSContractInfoField &contract)
{
    QString key = QStringLiteral("%1.%2").arg(credit::utf8(contract.securityCode)).arg(int(contract.marketCode));
    key.remove(QLatin1Char(' '));
    return key;
}

TSMdcSecurityInfoField securityInfo(const TSContractInfoField &contract)
{
    // Zeroed first, so a lookup that fills nothing leaves SecurityType at 0, which the callers
    // show as an empty name or "--".
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(securityKey(contract), info);
    return info;
}

QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    // The static initialiser starts the clock once, on the first call, so the times count from
    // then and not from program start.
    static const bool started = (clock.start(), true);
    Q_UNUSED(started)
    return clock.elapsed();
}

} // namespace

CreditContractModel::CreditContractModel(Kind kind, int quoteIntervalMs, QObject *parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_headers(headersOf(kind))
    , m_clock(&monotonicMs)
{
    // The timer runs from construction on; slotQuoteUpdated ignores its ticks while there are no
    // rows.
    m_quoteTimer = new QTimer(this);
    m_quoteTimer->setInterval(quoteIntervalMs);
    connect(m_quoteTimer, &QTimer::timeout, this, &CreditContractModel::slotQuoteUpdated);
    m_quoteTimer->start();
}

CreditContractModel::~CreditContractModel()
{
    m_quoteTimer->stop();
}

FinancingLiabilitiesModel::FinancingLiabilitiesModel(QObject *parent)
    : CreditContractModel(Financing, 3000, parent)
{
}

MarginDebtModel::MarginDebtModel(QObject *parent)
    : CreditContractModel(ShortSell, 1000, parent)
{
}

void CreditContractModel::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

int CreditContractModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowKeys.size();
}

int CreditContractModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant CreditContractModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

// Stores nothing and signals nothing; the result only tells whether the index names an existing
// row.
bool CreditContractModel::setData(const QModelIndex &index, const QVariant &, int)
{
    return index.isValid() && index.row() < m_rowKeys.size();
}

QVariant CreditContractModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowKeys.size() || index.column() >= m_headers.size())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // Rows hold keys and not records, so each cell goes through the map; a key without a
        // contract gives an empty cell.
        const auto it = m_contracts.constFind(m_rowKeys.at(index.row()));
        return it == m_contracts.constEnd() ? QVariant() : QVariant(displayText(it.value(), index.row(), column));
    }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignCenter);
        // Right-aligned columns run from 8 to 16 for financing and from 8 to 14 for short-sell,
        // which is up to the last interest column.
        if (column >= 8 && column <= lastRightAligned())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return skin(column == 1 ? "OrderConfirmModel_pt_fa" : "basicFontColor");
    default:
        return QVariant();
    }
}

QString CreditContractModel::displayText(const Contract &contract, int row, int column) const
{
    const TSContractInfoField &c = contract.record;
    switch (column) {
    case 0:
        // The number is the position in the filtered list, so a contract's number can change with
        // the filter.
        return QString::number(row + 1);
    case 1:
        return contract.fundAccount;
    case 2:
        return isSettled(m_kind, c) ? QStringLiteral("已了结") : QStringLiteral("未了结");
    case 3:
        return QString::number(quint64(c.openingDate));
    case 4:
        return QString::number(quint64(c.expirationDate));
    case 5:
        return credit::utf8(c.securityCode);
    case 6: {
        const TSMdcSecurityInfoField info = securityInfo(c);
        return info.SecurityType == 0 ? QString() : credit::utf8(info.StockName);
    }
    case 7:
        return credit::utf8(c.openingSerialNum);
    case 8:
        // Financing counts money and shows three decimals; short-sell counts shares and shows
        // none.
        return m_kind == Financing ? fixed(c.openingAmt, 3) : fixed(c.openingQty, 0);
    case 9:
        return m_kind == Financing ? fixed(c.repaidAmt, 3) : fixed(c.repaidQty, 0);
    case 10:
        return openingPriceText(c, securityInfo(c).SecurityType);
    case 11:
        return marketValueText(c);
    default:
        break;
    }
    // The interest columns follow the two repaid-today columns of the financing table.
    const int interest = column - (m_kind == Financing ? 14 : 12);
    if (m_kind == Financing && column == 12)
        return fixed(c.creditAmountPayBack, 2);
    if (m_kind == Financing && column == 13)
        return fixed(c.fundAmountPayBack, 2);
    // Financing columns 14, 15 and 16 and short-sell columns 12, 13 and 14 give 0, 1 and 2. The
    // untitled last column gives 3 and falls through to the empty text.
    if (interest == 0)
        return fixed(c.creditInterestProcess, 2);
    if (interest == 1)
        return fixed(c.creditInterestFinished, 2);
    if (interest == 2)
        return fixed(c.creditInterestPaid, 2);
    return QString();
}

bool CreditContractModel::isSettled(Kind kind, const TSContractInfoField &contract)
{
    // With 1000 opened and 999.99995 repaid, 0.00005 is left and the contract counts as settled,
    // so rounding residue does not keep it open. A repaid amount above the opening amount is
    // settled too.
    if (kind == Financing)
        return !(contract.openingAmt - contract.repaidAmt > 0.0001);
    // Truncation goes toward zero, so a remainder of 0.5 or -0.5 counts as nothing left, while 1
    // keeps the contract open.
    const double left = std::trunc(contract.openingQty - contract.repaidQty);
    return qint64(left) == 0;
}

QString CreditContractModel::openingPriceText(const TSContractInfoField &contract, int securityType)
{
    // Also keeps the divisions below from dividing by zero.
    if (contract.openingQty <= 0)
        return QStringLiteral("--");
    double price = 0;
    if (securityType == 2 || securityType == 3)
        price = contract.openingAmt / contract.openingQty;
    else if (securityType == 4)
        price = contract.openingAmt / contract.openingQty / (int(contract.marketCode) == 101 ? 10 : 1);
    else
        return QStringLiteral("--");
    return fixed(price, 3);
}

// The security type decides which quote table is asked. Any type other than 2, 3 or 4 leaves found
// false and shows "--", as does a missing quote; last is used only after found has been checked.
QString CreditContractModel::marketValueText(const TSContractInfoField &contract)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString key = securityKey(contract);
    const int type = securityInfo(contract).SecurityType;
    double last = 0;
    bool found = false;
    if (type == 2) {
        VexStockQuote quote;
        found = store->GetStockQuote(key, quote) == 1;
        last = quote.StockRecord.LastPx;
    } else if (type == 3) {
        VexFundQuote quote;
        found = store->GetFundQuote(key, quote) == 1;
        last = quote.FundRecord.LastPx;
    } else if (type == 4) {
        VexBondQuote quote;
        found = store->GetBondQuote(key, quote) == 1;
        last = quote.BondRecord.LastPx;
    }
    if (!found)
        return QStringLiteral("--");
    // Mirrors the division in openingPriceText: a last price of 100 and a quantity of 10 for type
    // 4 in market 101 give 100 * 10 * 10 = 10000.000.
    const double factor = type == 4 && int(contract.marketCode) == 101 ? 10 : 1;
    return fixed(last * contract.openingQty * factor, 3);
}

void CreditContractModel::queryContractInfos()
{
    const qint64 now = m_clock();
    // After a batch at 5000 ms a call at 6500 is dropped and one at 7000 goes out. A dropped call
    // is not queued; the caller has to ask again.
    if (!m_queryAllowed && now - m_lastQueryMs < QueryIntervalMs)
        return;
    for (const QString &account : VexBusinessData::GetInstance()->GetCreditFundAccounts())
        credit::sendContractQuery(account, m_kind);
    // The throttle starts even when there were no accounts to query.
    m_queryAllowed = false;
    m_lastQueryMs = now;
}

// Lifts the throttle once: the next query goes out however recent the last one was, and closes it
// again.
void CreditContractModel::slotJudgeIsUpdateTimeout()
{
    m_queryAllowed = true;
}

void CreditContractModel::setFilterConditions(
    quint64 startDate, quint64 endDate, int status, QString fundAccount, QString securityCode)
{
    // The row keys are replaced as a whole, so views must drop their indexes. Only the contracts
    // already loaded are filtered; the store is not read again and no query is sent.
    beginResetModel();
    m_filterStartDate = startDate;
    m_filterEndDate = endDate;
    m_filterStatus = status;
    m_filterFundAccount = fundAccount;
    m_filterSecurityCode = securityCode;
    applyFilter();
    endResetModel();
}

void CreditContractModel::slotContractInfosUpdated(QVariantMap data)
{
    // A message without the key yields 0, which matches neither kind and is ignored.
    if (data.value(KEY_CREDIT_IDENTIFICATION, 0).toInt() == int(m_kind))
        reloadContractInfos();
}

void CreditContractModel::slotQuoteUpdated()
{
    // With no rows the last index would be row -1, which is not valid.
    if (m_rowKeys.isEmpty())
        return;
    // No quote is read here: the signal makes views ask data() again, and marketValueText then
    // fetches the newest one.
    emit dataChanged(index(0, MarketValueColumn), index(m_rowKeys.size() - 1, MarketValueColumn));
}

void CreditContractModel::reloadContractInfos()
{
    if (m_kind == Financing)
        qDebug() << "FinancingLiabilitiesModel::slotContractInfosUpdated";
    // The reset has to span everything from clearing the map to the new filter pass, because the
    // old row keys refer to contracts that are gone in between.
    beginResetModel();
    m_contracts.clear();
    QStringList symbols;
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : store->GetCreditFundAccounts()) {
        // Financing contracts are stored under the fund account alone, short-sell contracts under
        // the trade account that belongs to it.
        const QString tradeAccount = m_kind == Financing ? account : store->GetTradeAccountByFundAccount(account);
        const int pages = m_kind == Financing ? store->GetKalFContractInfoGroupCountByAccount(account, account)
                                              : store->GetKalSContractInfoGroupCountByAccount(tradeAccount, account);
        for (int page = 0; page < pages; ++page) {
            // Declared inside the loop so that each page starts with an empty list.
            QList<TSContractInfoField> records;
            if (m_kind == Financing)
                store->GetKalFContractInfoGroupDataByAccount(account, account, unsigned(page), records);
            else
                store->GetKalSContractInfoGroupDataByAccount(tradeAccount, account, unsigned(page), records);
            for (const TSContractInfoField &record : qAsConst(records)) {
                const QString serial = credit::utf8(record.openingSerialNum);
                // The accounts are part of the key, so equal serial numbers in two accounts stay
                // apart: account 12345 with serial 7 gives "12345.7" for financing. If a key comes
                // up twice, the record read last replaces the earlier one.
                const QString key = m_kind == Financing ? QStringLiteral("%1.%2").arg(account, serial)
                                                        : QStringLiteral("%1.%2.%3").arg(tradeAccount, account, serial);
                m_contracts.insert(key, Contract { account, record });
                symbols << QStringLiteral("%1.%2").arg(credit::utf8(record.securityCode)).arg(int(record.marketCode));
            }
        }
    }
    // The subscription runs on a pool thread and does not hold up the reload. The list is captured
    // by value because the task can outlive this function. Symbols may repeat when several
    // contracts share a security.
    if (!symbols.isEmpty())
        QThreadPool::globalInstance()->start(
            [symbols] { MargindeskBackstage::GetInstance()->subQuoteBySymbols(symbols); });
    applyFilter();
    endResetModel();
}

// Must run inside a model reset, since it swaps the rows without telling the views. The map
// iterates in key order, so rows sort by key as text: serial 10 comes before serial 9 of the same
// account.
void CreditContractModel::applyFilter()
{
    m_rowKeys.clear();
    for (auto it = m_contracts.constBegin(); it != m_contracts.constEnd(); ++it)
        if (filterAcceptsContract(it.value()))
            m_rowKeys << it.key();
}

bool CreditContractModel::filterAcceptsContract(const Contract &contract) const
{
    const TSContractInfoField &c = contract.record;
    const quint64 expiry = quint64(c.expirationDate);
    // Dates are yyyyMMdd numbers, so comparing them as integers follows the calendar. Both ends
    // are included. With the initial range of 0 to 0 no real expiry date passes until
    // setFilterConditions has been called.
    if (expiry < m_filterStartDate || expiry > m_filterEndDate)
        return false;
    // Status 0 takes both states, 1 the open contracts and 2 the settled ones; any other value
    // rejects every row.
    if (m_filterStatus == 1 && isSettled(m_kind, c))
        return false;
    if (m_filterStatus == 2 && !isSettled(m_kind, c))
        return false;
    if (m_filterStatus < 0 || m_filterStatus > 2)
        return false;
    // The account is compared whole: a part of the key would let account 2345 list the rows of 12345.
    if (!m_filterFundAccount.isEmpty() && contract.fundAccount != m_filterFundAccount)
        return false;
    // A code matches on any part of it: "300" accepts both 300123 and 123300.
    if (!m_filterSecurityCode.isEmpty()
        && !credit::utf8(c.securityCode).contains(m_filterSecurityCode, Qt::CaseSensitive))
        return false;
    return true;
}

} // namespace margindesk
