/*
 * Serves a fixed copy of detail records to a Qt table view as seventeen read-only columns. The
 * view asks data for text, alignment and colour cell by cell, and the column number alone links a
 * heading to its field. Since the records are copied at construction and not changed afterwards,
 * the model emits no change signals. Colours are looked up in the skin on each request.
 */
#include "DetailDataModel.h"

#include <SkinChangeInterface.h>

#include <QColor>
#include <QTime>

namespace filebasket {

namespace {

constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentre = Qt::AlignCenter;
// Must equal the number of headings and agree with the cases in data, whose default branch serves
// the last column, 16.
constexpr int kColumns = 17;

QColor skinColour(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

QString threeDecimals(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

// The order of these headings is the column order: entry n names what case n of data returns.
DetailDataModel::DetailDataModel(const QList<DetailInfo> &records, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("资金账户"), QStringLiteral("客户订单号"), QStringLiteral("委托编号"),
        QStringLiteral("原委托编号"), QStringLiteral("错误码"), QStringLiteral("错误原因"), QStringLiteral("委托状态"),
        QStringLiteral("证券代码"), QStringLiteral("市场类别"), QStringLiteral("委托数量"), QStringLiteral("委托价格"),
        QStringLiteral("委托方向"), QStringLiteral("委托时间"), QStringLiteral("成交数量"), QStringLiteral("成交价格"),
        QStringLiteral("报价类型"), QStringLiteral("备注") }
    , m_records(records)
{
}

DetailDataModel::~DetailDataModel() = default;

int DetailDataModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a table have no children; returning the size there
    // would make the model look like a tree.
    return parent.isValid() ? 0 : m_records.size();
}

int DetailDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

// Pads to the full digit count, then reads the first six digits. 93015000 has eight digits,
// becomes "093015000" and gives "09:30:15"; 93015 becomes "093015" and gives the same. A number in
// range with an impossible part, such as 250000 with hour 25, fails the conversion and gives an
// empty text.
QString DetailDataModel::timeText(qint64 entrustTime)
{
    // Order times are HHmmsszzz (HHmmss in older records) without leading zeros, so a morning order before ten has
    // a digit less: read as written, 09:30:15 would begin with "93" and show nothing.
    if (entrustTime <= 0 || entrustTime > 235959999)
        return QString();
    const QString digits = entrustTime > 999999 ? QStringLiteral("%1").arg(entrustTime, 9, 10, QLatin1Char('0'))
                                                : QStringLiteral("%1").arg(entrustTime, 6, 10, QLatin1Char('0'));
    const QTime time = QTime::fromString(digits.left(6), QStringLiteral("hhmmss"));
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QVariant DetailDataModel::data(const QModelIndex &index, int role) const
{
    // Column and row are checked against the limits here because m_records.at would assert on a
    // bad row.
    if (!index.isValid() || index.row() >= m_records.size() || index.column() >= kColumns)
        return QVariant();
    const DetailInfo &row = m_records.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return row.fundAccount;
        case 1:
            return row.clientOrderNo;
        case 2:
            return row.entrustNo;
        case 3:
            return row.origEntrustNo;
        case 4:
            return row.errorCode;
        case 5:
            return row.errorText;
        case 6:
            return row.statusText;
        case 7:
            return row.securityCode;
        case 8:
            return row.marketText;
        case 9:
            return row.orderQty;
        case 10:
            // Formatted to text here, so 12.5 shows as "12.500"; quantities are returned as they
            // are stored.
            return threeDecimals(row.orderPrice);
        case 11:
            return row.sideText;
        case 12:
            return timeText(row.entrustTime);
        case 13:
            return row.dealQty;
        case 14:
            return threeDecimals(row.dealPrice);
        case 15:
            return row.priceTypeText;
        default:
            return row.remark;
        }
    case Qt::TextAlignmentRole:
        // Quantities and prices (9, 10, 13, 14) are right-aligned so their digits line up; the
        // rest is centred.
        return (column == 9 || column == 10 || column == 13 || column == 14) ? kRight : kCentre;
    case Qt::ForegroundRole:
        if (column == 0)
            return skinColour("MulTransactionModel_FUNDACCOUNT");
        // The side is told by its display text: exactly "买入" (buy) is red, and any other text, an
        // empty one included, is green. Changing that wording where the records are made would
        // change the colour too.
        if (column == 11)
            return skinColour(row.sideText == QStringLiteral("买入") ? "tableTextRed" : "tableTextGreen");
        return skinColour("basicFontColor");
    default:
        return QVariant();
    }
}

QVariant DetailDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    // Other roles and the vertical header fall through to Qt's defaults, which number the rows
    // from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace filebasket
