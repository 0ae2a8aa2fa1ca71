#include "DealDataModel.h"

#include <ClientConfig.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QSettings>

#include <cmath>
#include <map>

namespace {

constexpr int kColumns = 12;
constexpr int kDeskOrderSource = 14;

template <std::size_t N> QString textOf(const char (&member)[N])
{
    return QString::fromUtf8(member, int(qstrnlen(member, N)));
}

const QString &headerText(int column)
{
    static const QString headers[kColumns] = { QStringLiteral("序号"), QStringLiteral("资金账户"),
        QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("成交数量"), QStringLiteral("成交价格"),
        QStringLiteral("委托方向"), QStringLiteral("成交时间"), QStringLiteral("报价类型"), QStringLiteral("成交编号"),
        QStringLiteral("委托编号"), QStringLiteral("成交类型") };
    return headers[column];
}

bool isBuySide(int side)
{
    return side == 1 || side == 9 || side == 14 || side == 16;
}

// Whole units toward zero; a value no 64-bit integer holds (or not a number) reads as 0, not as undefined.
qint64 wholeQuantity(double quantity)
{
    const double whole = std::trunc(quantity);
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18)
        return 0;
    return qint64(whole);
}

void loadBondUnits(int &hu, int &shen)
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("t0para/huBondUnit")))
        settings.setValue(QStringLiteral("t0para/huBondUnit"), 0);
    hu = settings.value(QStringLiteral("t0para/huBondUnit")).toString().toInt();
    if (!settings.contains(QStringLiteral("t0para/shenBondUnit")))
        settings.setValue(QStringLiteral("t0para/shenBondUnit"), 1);
    shen = settings.value(QStringLiteral("t0para/shenBondUnit")).toString().toInt();
}

} // namespace

DealDataModel::DealDataModel(const QString &fundAccount, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fundAccount(fundAccount)
{
}

DealDataModel::~DealDataModel() = default;

qint64 DealDataModel::displayQuantity(double dealQuantity, int marketCode, bool isBond, int hu, int shen)
{
    const qint64 quantity = wholeQuantity(dealQuantity);
    if (!isBond)
        return quantity;
    if (marketCode == 101 && hu != 0)
        return quantity * 10;
    if (marketCode == 102 && shen != 1)
        return quantity / 10;
    return quantity;
}

QString DealDataModel::timeText(int dealTime)
{
    const QString padded = QStringLiteral("%1").arg(dealTime, 9, 10, QLatin1Char('0'));
    return padded.mid(0, 2) + QLatin1Char(':') + padded.mid(2, 2) + QLatin1Char(':') + padded.mid(4, 2);
}

void DealDataModel::updateModelData(const QString &strFund)
{
    beginResetModel();
    m_fundAccount = strFund;
    m_rows.clear();
    loadBondUnits(huBondUnit, shenBondUnit);

    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString tradeAccount = store->GetTradeAccountByFundAccount(strFund);
    const bool ordinary = store->GetFundAccountType(strFund) == TSFundAccountType_SPOT;
    QList<TSExecutionEntityField> deals;
    if (ordinary)
        store->GetKalDealsByAccount(tradeAccount, strFund, deals);
    else
        store->GetKalCreditDealsByAccount(tradeAccount, strFund, deals);

    std::map<QString, DealRow> byKey;
    for (const TSExecutionEntityField &deal : deals) {
        const QString entrustNo = textOf(deal.entrustNo);
        TSEntrustEntityField order {};
        const int found = ordinary ? store->GetKalOrderByOrderID(strFund, strFund, entrustNo, order)
                                   : store->GetKalCreditOrderByOrderID(strFund, strFund, entrustNo, order);
        // Only what this desk sent: executions of other desks' and tools' orders stay out.
        if (!found || int(order.orderSource) != kDeskOrderSource)
            continue;

        DealRow row;
        row.fundAccount = strFund;
        row.securityCode = textOf(deal.securityCode);
        const QString key = row.securityCode + QLatin1Char('.') + QString::number(int(deal.marketCode));
        TSMdcSecurityInfoField info {};
        const bool known = store->GetSecurityInfoByID(key, info) != 0;
        if (known)
            row.securityName = textOf(info.StockName);
        row.quantity = QString::number(displayQuantity(
            deal.dealQuantity, int(deal.marketCode), known && info.SecurityType == 4, huBondUnit, shenBondUnit));
        row.price = QString::number(deal.dealPrice, 'f', 3);
        const QString padded = QStringLiteral("%1").arg(deal.dealTime, 9, 10, QLatin1Char('0'));
        row.time = timeText(deal.dealTime);
        row.side = int(deal.side);
        row.orderType = int(order.orderType);
        row.orderStatus = int(order.ordStatus);
        row.dealNo = textOf(deal.dealNo);
        row.entrustNo = entrustNo;
        // A later execution under the same second and deal number replaces the earlier one.
        byKey[padded.left(6) + row.dealNo] = row;
    }
    m_rows.reserve(int(byKey.size()));
    for (auto it = byKey.crbegin(); it != byKey.crend(); ++it)
        m_rows.append(it->second);
    endResetModel();
}

void DealDataModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int DealDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int DealDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

Qt::ItemFlags DealDataModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant DealDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return QVariant();
    return headerText(section);
}

QVariant DealDataModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const DealRow &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return QString::number(index.row() + 1);
        case 1:
            return row.fundAccount;
        case 2:
            return row.securityCode;
        case 3:
            return row.securityName;
        case 4:
            return row.quantity;
        case 5:
            return row.price;
        case 6:
            return TradeApiConvert::convertTSSideEnumToString(TSSideEnum(row.side));
        case 7:
            return row.time;
        case 8:
            return TradeApiConvert::convertTSOrderTypeEnumToString(TSOrderTypeEnum(row.orderType));
        case 9:
            return row.dealNo;
        case 10:
            return row.entrustNo;
        case 11:
            return TradeApiConvert::convertTSOrderStatusEnumToString(TSOrderStatusEnum(row.orderStatus));
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignCenter);
        if (column == 4 || column == 5 || column == 9)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        QString key = QStringLiteral("basicFontColor");
        if (column == 1)
            key = QStringLiteral("MulTransactionModel_FUNDACCOUNT");
        else if (column == 6)
            key = isBuySide(row.side) ? QStringLiteral("tableTextRed") : QStringLiteral("tableTextGreen");
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(key));
    }
    default:
        return QVariant();
    }
}
