/*
 * Keeps the basket rows of the order table and turns a percentage or an amount of money into an
 * order quantity per row. Rows live in a map by key, a separate key list decides which of them
 * show and in what order, and a hash from key to row number lets a quote find its line. A change
 * to the key list therefore has to be followed by an update of that hash, or quotes miss their
 * row. Prices are read from the shared business data store, while a quote signal only names the
 * security that changed. Quantity, price and check changes end in a new total, which is sent out
 * as a signal and summed over the visible checked rows.
 */
#include "OperatorDetailModel.h"

#include "CommonInfo.h"

#include <QuoteApiRecords.h>
#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <TradeRecords.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QColor>

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace algodesk {

namespace {

// Prices at or below this count as missing, which is how an unset 0 is told from a real price.
constexpr double Epsilon = 1e-7;

QColor skinColor(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(key)));
}

// A double toward zero as an unsigned count; negative, undefined or oversized values give 0 or the cap.
uint64_t truncCount(double x)
{
    // Infinity fails this test too, so it gives 0 and not the cap. The range tests come before the
    // cast because converting an out-of-range double to an integer is undefined in C++.
    if (!std::isfinite(x) || x <= 0)
        return 0;
    if (x >= 1.8e19)
        return std::numeric_limits<uint64_t>::max() / 1000;
    return static_cast<uint64_t>(x);
}

// Rounding through decimal text gives the double nearest to the printed number: 10.006 with 2
// decimals becomes exactly what 10.01 parses to. Two equal prices rounded this way compare equal
// with ==, which excludeAtLimit depends on.
double roundTo(double price, int decimals)
{
    return QString::number(price, 'f', decimals).toDouble();
}

// One body serves the stock, fund and bond quotes, whose price fields have the same meaning but
// sit in differently named records. A price that is missing from the quote leaves the record's
// former value in place.
template <typename Quote>
bool fillPrices(
    const Quote &quote, int decimals, SubjectInfoTrade &record, double pre, double last, double upper, double lower)
{
    if (quote.DataLevel != 2)
        return false;
    const QByteArray status = RecordText::toByteArray(quote.TradingPhaseCode);
    bool ok = false;
    const int statusCode = status.trimmed().toInt(&ok);
    // A phase code that is not a number, or is empty, is stored as 0.
    record.quoteStatusCode = ok ? statusCode : 0;
    if (pre > Epsilon)
        record.preClosePrice = roundTo(pre, decimals);
    // Without a last price the previous close stands in: a previous close of 10.00 and a last
    // price of 0 give a last price of 10.00, so the row shows a change of 0.00%.
    if (last > Epsilon)
        record.lastPrice = roundTo(last, decimals);
    else if (record.preClosePrice > Epsilon)
        record.lastPrice = record.preClosePrice;
    if (upper > Epsilon && upper < 999999999)
        record.upperLimitPrice = roundTo(upper, decimals);
    if (lower > Epsilon)
        record.lowerLimitPrice = roundTo(lower, decimals);
    return true;
}

} // namespace

// Assignment copies everything except the two limit prices, which stay those of the target. Code
// that wants new limits in an existing row has to set the two fields directly, as stockQuoteUpdate
// does. The byte copy works only while the struct holds plain data; a member that owns memory,
// such as a QString, would break it.
SubjectInfoTrade &SubjectInfoTrade::operator=(const SubjectInfoTrade &other)
{
    if (this == &other)
        return *this;
    const double keepUpper = upperLimitPrice;
    const double keepLower = lowerLimitPrice;
    std::memcpy(static_cast<void *>(this), static_cast<const void *>(&other), sizeof(SubjectInfoTrade));
    // The bytes come over unchecked, so each text field gets its terminator again before anything
    // reads it as a C string.
    securityCode[sizeof(securityCode) - 1] = 0;
    securityName[sizeof(securityName) - 1] = 0;
    extraInfo[sizeof(extraInfo) - 1] = 0;
    algoId[sizeof(algoId) - 1] = 0;
    upperLimitPrice = keepUpper;
    lowerLimitPrice = keepLower;
    return *this;
}

// Code and market joined by a dot, for example 123456.101. unitRule reads the market back from the
// part after the dot, and securityType rejects a key without one.
QString SubjectInfoTrade::key() const
{
    return QStringLiteral("%1.%2").arg(RecordText::toQString(securityCode)).arg(market);
}

void SubjectInfoTrade::setText(char *field, std::size_t size, const QByteArray &text)
{
    // Zeroing the whole field first supplies the terminator, since at most size - 1 bytes are
    // copied after it. The size must be at least 1.
    std::memset(field, 0, size);
    int n = qMin(text.size(), int(size) - 1);
    // Never cut a UTF-8 character in two.
    while (n > 0 && n < text.size() && (uchar(text.at(n)) & 0xC0) == 0x80)
        --n;
    // Example: three 3-byte characters go into a field of 8. The count starts at 7, where the text
    // has a continuation byte, and steps back to 6, where the third character begins, so two whole
    // characters are kept.
    std::memcpy(field, text.constData(), std::size_t(n));
}

OperatorDetailModel::OperatorDetailModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // The titles follow the order of the Column enum, because headerData looks them up by column
    // number. A new column needs an entry at the same place in both.
    headers << QStringLiteral("选中") << QStringLiteral("序号") << QStringLiteral("证券代码")
            << QStringLiteral("证券名称") << QStringLiteral("委托数量") << QStringLiteral("组合权重")
            << QStringLiteral("最新价") << QStringLiteral("限价") << QStringLiteral("涨幅")
            << QStringLiteral("委托方向") << QStringLiteral("组合数量") << QStringLiteral("算法")
            << QStringLiteral("操作");
}

int OperatorDetailModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children; only the root has rows.
    return parent.isValid() ? 0 : rowKeys.size();
}

int OperatorDetailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OperatorDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowKeys.size())
        return {};
    const QString key = rowKeys.at(index.row());
    const SubjectInfoTrade row = rowMap.value(key);
    const int column = index.column();
    // Both prices must be present before the change is worked out, which also keeps the division
    // away from 0. Example: last 10.50 and previous close 10.00 give 5.00%.
    const bool pricesKnown = row.lastPrice >= Epsilon && row.preClosePrice >= Epsilon;
    const double change = pricesKnown ? (row.lastPrice - row.preClosePrice) / row.preClosePrice * 100 : 0;
    // These side codes are coloured as buying and the rest as selling. setTradeValue has its own
    // list of selling codes, so a new side code concerns both places.
    const bool buying = row.side == 1 || row.side == 14 || row.side == 16;

    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColNo:
            return index.row() + 1;
        case ColCode:
            return RecordText::toQString(row.securityCode);
        case ColName:
            return RecordText::toQString(row.securityName);
        case ColQuantity:
            return row.orderQuantity == 0 ? QStringLiteral("--") : QString::number(row.orderQuantity);
        case ColWeight:
            return QString::number(row.weight);
        case ColLast:
            if (row.lastPrice < Epsilon)
                return QStringLiteral("-.-");
            // Two decimals for type 2 and three for the rest, the same split that readQuote uses
            // when it rounds the prices.
            return QString::number(row.lastPrice, 'f', securityType(key) == 2 ? 2 : 3);
        case ColLimitPrice:
            return row.limitPrice < Epsilon ? QStringLiteral("-.-") : QString::number(row.limitPrice, 'g', 6);
        case ColChange:
            return pricesKnown ? QString::asprintf("%.2f", change) + QLatin1Char('%') : QStringLiteral("-.-");
        case ColSide:
            return CommonInfo::GetInstance()->getSideText(row.side);
        case ColBasketQuantity:
            return row.basketQuantity <= 0 ? QStringLiteral("-.-") : QString::number(row.basketQuantity);
        case ColAlgo:
            return RecordText::toQString(row.algoId);
        default:
            return {};
        }
    // The editor gets plain numbers, 0 or 0.00, where the display shows dashes, so the text it
    // starts with can be parsed again by setData.
    case Qt::EditRole:
        if (column == ColQuantity)
            return QString::number(row.orderQuantity);
        if (column == ColLimitPrice)
            return row.limitPrice < Epsilon ? QStringLiteral("0.00") : QString::number(row.limitPrice, 'g', 6);
        return {};
    case Qt::TextAlignmentRole:
        switch (column) {
        case ColNo:
            return int(Qt::AlignCenter);
        case ColCode:
        case ColName:
        case ColSide:
        case ColAlgo:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        }
    case Qt::ForegroundRole:
        switch (column) {
        case ColLast:
            if (row.lastPrice > row.preClosePrice)
                return skinColor("tableTextRed");
            if (row.preClosePrice > row.lastPrice)
                return skinColor("tableTextGreen");
            return skinColor("basicFontColor");
        case ColChange:
            if (!pricesKnown || change == 0)
                return skinColor("basicFontColor");
            if (std::isnan(change))
                return {};
            return skinColor(change > 0 ? "tableTextRed" : "tableTextGreen");
        case ColSide:
            return skinColor(buying ? "tableTextRed" : "tableTextGreen");
        case ColOperate:
            return skinColor("tableTextBtn_normal");
        default:
            return skinColor("basicFontColor");
        }
    case Qt::BackgroundRole:
        if (column == ColLast) {
            if (row.lastPrice > row.preClosePrice)
                return skinColor("tableCellBackgroundRed");
            if (row.preClosePrice > row.lastPrice)
                return skinColor("tableCellBackgroundGreen");
            return {};
        }
        if (column == ColSide)
            return skinColor(buying ? "tableCellBackgroundRed" : "tableCellBackgroundGreen");
        return {};
    // The check state travels under this private role and not under Qt::CheckStateRole, so the
    // default item painting draws no box of its own.
    case CheckedRole:
        return row.checked;
    case KeyRole:
        return key;
    default:
        return {};
    }
}

bool OperatorDetailModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowKeys.size())
        return false;
    // A reference into the map, so the edits below change the stored row itself.
    SubjectInfoTrade &row = rowMap[rowKeys.at(index.row())];
    if (index.column() == ColCheck && role == CheckedRole) {
        row.checked = value.toBool();
        emit dataChanged(index, index);
        checkedCount += row.checked ? 1 : -1;
        // This comes after the count has moved, because the header state is worked out from
        // checkedCount.
        updateGlobalCheckState();
        updateTotalAmount();
        return true;
    }
    if (role != Qt::EditRole && role != CheckedRole)
        return false;
    if (index.column() == ColQuantity) {
        // A quantity that is not a whole number in the 32-bit range is refused whole, never cut.
        bool ok = false;
        // Text such as -5 or 12.5 fails to parse, and 2147483648 parses but is one above
        // MaxQuantity; in each case the row keeps its old quantity.
        const qulonglong quantity = value.toString().trimmed().toULongLong(&ok);
        if (!ok || quantity > MaxQuantity)
            return false;
        row.orderQuantity = quantity;
        updateTotalAmount();
        return false;
    }
    if (index.column() == ColLimitPrice) {
        bool ok = false;
        const double price = value.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(price) || price < 0)
            return false;
        // For type 2 an entry of 12.346 is stored as 12.35; other types keep 12.346.
        row.limitPrice = roundTo(price, securityType(rowKeys.at(index.row())) == 2 ? 2 : 3);
        return false;
    }
    return false;
}

QVariant OperatorDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column 0 gets no title from here, although the list holds one to keep the numbering aligned.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 1 && section < headers.size())
        return headers.at(section);
    return {};
}

Qt::ItemFlags OperatorDetailModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == ColQuantity || index.column() == ColLimitPrice)
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled;
}

int OperatorDetailModel::checkStateValue() const
{
    // The results 0, 1 and 2 match Qt's unchecked, partially checked and checked. The zero test
    // has to come first: in an empty table the count equals the row number, and the header would
    // otherwise show as checked.
    if (checkedCount == 0)
        return 0;
    return checkedCount == rowKeys.size() ? 2 : 1;
}

bool OperatorDetailModel::addRow(const SubjectInfoTrade &record)
{
    // Duplicates are found by code alone, so the same code in another market is refused too. The
    // search covers rowMap, so a row hidden at its limit price also blocks a second one.
    for (auto it = rowMap.cbegin(); it != rowMap.cend(); ++it) {
        if (std::strncmp(it->securityCode, record.securityCode, sizeof(record.securityCode)) == 0)
            return false;
    }
    SubjectInfoTrade row(record);
    beginResetModel();
    const QString key = row.key();
    TSMdcSecurityInfoField info {};
    subscribeQuote(key, info);
    // Up to four reads follow one another without a pause. If none finds a quote, the row goes in
    // as it came and later quotes fill it.
    for (int attempt = 0; attempt < 4 && !readQuote(key, row); ++attempt) { }
    rowMap.insert(key, row);
    rowKeys.append(key);
    endResetModel();
    rebuildRowIndex();
    updateTotalAmount();
    // The row is counted as checked, so the record must arrive with checked set for the count to
    // match the rows.
    ++checkedCount;
    emit globalCheckstateChanged(checkStateValue());
    return true;
}

// Adds a row, or overwrites the one with the same code and market. Neither the total nor the
// header check state is sent from here, so a caller adding many rows asks for both once at the
// end.
void OperatorDetailModel::appendRow(const SubjectInfoTrade &record)
{
    const QString key = record.key();
    auto it = rowMap.find(key);
    if (it != rowMap.end()) {
        *it = record;
        // A row hidden at its limit price is in the map but not in the index; it is overwritten
        // silently, as no view shows it.
        const int r = rowIndex.value(key, -1);
        if (r >= 0)
            emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
    } else {
        // One row inserted and indexed in place: a file of thousands of lines must not rebuild the index per line.
        const int r = rowKeys.size();
        beginInsertRows(QModelIndex(), r, r);
        ++checkedCount;
        rowMap.insert(key, record);
        rowKeys.append(key);
        rowIndex.insert(key, r);
        // Key list, map and index are complete before this call, because views read the new row as
        // soon as it is announced.
        endInsertRows();
    }
    TSMdcSecurityInfoField info {};
    subscribeQuote(key, info);
}

// Replaces the basket with the given rows, all checked and with one side and algorithm. The keys
// must be distinct, since the key list takes one entry per subject while the map holds one per
// key.
void OperatorDetailModel::loadSubjects(QList<SubjectInfoTrade> subjects, int side, QString algoId)
{
    rowKeys.clear();
    for (SubjectInfoTrade &subject : subjects) {
        const QString key = subject.key();
        // Takes whatever quote the store already holds, so rows can show prices before the
        // subscription brings new ones.
        readQuote(key, subject);
        rowKeys.append(key);
        TSMdcSecurityInfoField info {};
        subscribeQuote(key, info);
        subject.checked = true;
    }
    beginResetModel();
    rowMap.clear();
    for (int i = 0; i < subjects.size(); ++i)
        rowMap.insert(rowKeys.at(i), subjects.at(i));
    endResetModel();
    beginResetModel();
    for (auto &row : rowMap)
        row.side = side;
    endResetModel();
    setAlgoId(algoId);
    rebuildRowIndex();
    checkedCount = rowKeys.size();
    emit globalCheckstateChanged(checkStateValue());
}

void OperatorDetailModel::unitRule(const QString &key, int &factor, int &unit) const
{
    factor = 1;
    unit = 100;
    // An unknown security has type 0 and so gets the plain factor 1 and unit 100.
    if (securityType(key) != 4)
        return;
    if (key.section(QLatin1Char('.'), 1) == QLatin1String("101")) {
        factor = 10;
        unit = 1;
    } else {
        unit = 10;
    }
}

// Mode 0 reads the value as a percentage of each row's basket quantity. Modes 1 and 2 read it as
// an amount of money, split by market value or by the weight field. Quantities are rounded down to
// whole trading units, so the resulting total can fall short of the amount.
void OperatorDetailModel::setTradeValue(QString value, int mode, int side)
{
    if (rowKeys.isEmpty())
        return;
    if (mode < 0 || mode > 2) {
        updateTotalAmount();
        return;
    }
    bool numeric = false;
    double amount = value.trimmed().toDouble(&numeric);
    // Unreadable input counts as 0 and sets the quantities to 0 instead of leaving old ones
    // standing.
    if (!numeric || !std::isfinite(amount))
        amount = 0;
    bool isInt = false;
    const int asInt = value.trimmed().toInt(&isInt);
    // Selling exactly 100 % takes the whole holding, odd lot included: 1,250 stays 1,250 where
    // rounding to units would leave 1,200. The text must be a whole number; 100.0 does not parse
    // as one and goes the rounding way.
    const bool sellAll = (side == 2 || side == 13 || side == 15) && isInt && asInt == 100;

    beginResetModel();
    double total = 0;
    for (const QString &key : qAsConst(rowKeys)) {
        const SubjectInfoTrade &row = rowMap[key];
        int factor = 1;
        int unit = 100;
        unitRule(key, factor, unit);
        // The total must be complete before any share is taken, hence two passes. It covers the
        // visible rows, checked or not, so the share of a hidden row spreads over the others.
        total += mode == 1 ? double(row.basketQuantity) * row.lastPrice * factor : double(row.weight);
    }
    for (const QString &key : qAsConst(rowKeys)) {
        SubjectInfoTrade &row = rowMap[key];
        int factor = 1;
        int unit = 100;
        unitRule(key, factor, unit);
        if (mode == 0) {
            if (sellAll) {
                row.orderQuantity = row.basketQuantity > 0 ? uint64_t(row.basketQuantity) : 0;
                continue;
            }
            // Multiply before dividing, and forgive the last bit: 29 % of 50,000 is 14,500 and not 14,400.
            const double units = amount * double(row.basketQuantity) / (100.0 * unit);
            // Example: 33 % of 1,000 with unit 100 is 3.3 units, cut to 3, which gives 300.
            row.orderQuantity = truncCount(units + 1e-9) * uint64_t(unit);
            continue;
        }
        double share = 0;
        if (mode == 1) {
            // Example: 1,000 at 10 and 2,000 at 20 are worth 10,000 and 40,000, so the weights are
            // 0.2 and 0.8. An amount of 100,000 then buys 2,000 of the first and 4,000 of the
            // second.
            double w = factor * double(row.basketQuantity) * row.lastPrice / total;
            if (!std::isfinite(w))
                w = 0;
            share = amount * w;
        } else {
            share = amount * (double(row.weight) / total);
        }
        // One unit of a Shanghai bond is worth the price times its factor.
        double x = share / (row.lastPrice * factor);
        // Catches a missing price, which divides by 0, and a weight total of 0, whose undefined
        // share carries through to here. The row then gets 0. Example with factor 10 and unit 1: a
        // share of 25,500 at price 100 is 25.5, cut to 25.
        if (!std::isfinite(x))
            x = 0;
        row.orderQuantity = truncCount(x / unit + 1e-9) * uint64_t(unit);
    }
    endResetModel();
    updateTotalAmount();
}

int32_t OperatorDetailModel::weightOf(double quantity, double price)
{
    const double value = quantity * price;
    // The quantity is tested on its own because a negative quantity and a negative price would
    // multiply to a positive value.
    if (!std::isfinite(value) || quantity <= 0 || value <= 0)
        return 0;
    // Compared as doubles before the cast: 2,000,000 at 1,500 is 3,000,000,000 and is capped at
    // 2,147,483,647.
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(static_cast<int64_t>(value));
}

// Prepares the weights that mode 2 of setTradeValue divides by, so it has to run before that. Mode
// 0 uses the basket quantity, mode 1 its value at the last price, and other modes leave the
// weights alone. Hidden rows are included.
void OperatorDetailModel::setPositionVolumeMode(int mode)
{
    beginResetModel();
    for (auto &row : rowMap) {
        if (mode == 0)
            row.weight = row.basketQuantity > 0 ? row.basketQuantity : 0;
        else if (mode == 1)
            row.weight = weightOf(row.basketQuantity, row.lastPrice);
    }
    endResetModel();
}

// Makes each visible row's weight the value of its present order quantity; hidden rows keep the
// weight they had.
void OperatorDetailModel::updateWeightsFromOrder()
{
    beginResetModel();
    for (const QString &key : qAsConst(rowKeys)) {
        SubjectInfoTrade &row = rowMap[key];
        row.weight = weightOf(double(row.orderQuantity), row.lastPrice);
    }
    endResetModel();
}

void OperatorDetailModel::updateTotalAmount()
{
    // Cleared first, so that a sum still waiting in the event queue finds nothing left to do.
    totalPending = false;
    double total = 0;
    for (const QString &key : qAsConst(rowKeys)) {
        const SubjectInfoTrade &row = rowMap[key];
        if (!row.checked)
            continue;
        int factor = 1;
        int unit = 100;
        unitRule(key, factor, unit);
        // Example: 25 of a bond with factor 10 at price 100 add 25,000.
        total += double(row.orderQuantity) * row.lastPrice * factor;
    }
    emit signalTotalAmount(total);
}

void OperatorDetailModel::scheduleTotalAmount()
{
    // Quotes come in bursts, each row's one by one: the amount is summed once after the burst, not per quote.
    if (totalPending)
        return;
    totalPending = true;
    // With the model as context object, Qt drops the queued call if the model is destroyed before
    // it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (totalPending)
                updateTotalAmount();
        },
        Qt::QueuedConnection);
}

// Fills info for the caller and asks for quotes of that security. False means that the security is
// unknown or that the request could not be sent.
bool OperatorDetailModel::subscribeQuote(QString key, TSMdcSecurityInfoField &info)
{
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) != 1)
        return false;
    SMDSubscribeReq req {};
    QVector<SMDSecurityItem> items(1);
    std::memset(items.data(), 0, sizeof(SMDSecurityItem));
    SubjectInfoTrade::setText(
        items[0].security_id, sizeof(items[0].security_id), RecordText::toByteArray(info.StockCode));
    items[0].security_source = int32_t(info.MarketCode);
    req.count = 1;
    // The request points into the local vector, so the vector has to outlive the send call below.
    req.items = items.data();
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    SubjectInfoTrade::setText(req.userName, sizeof(req.userName), RecordText::toByteArray(user.UserName));
    req.subscribeType = 1;
    // Without a quote session the request cannot leave; the row still stands and shows no prices.
    try {
        VexQuoteLogic::GetInstance()->sendSubReq(req);
    } catch (const std::exception &e) {
        qWarning("algo desk: quote subscription of %s not sent: %s", qPrintable(key), e.what());
        return false;
    }
    return true;
}

// Hides or restores the rows standing at a limit price. Only the key list changes; the data stays
// in rowMap, which is what makes restoring possible. stockQuoteUpdate skips hidden rows, so it
// leaves their prices as they were when hidden and the opposite call can find them by the same
// test.
void OperatorDetailModel::excludeAtLimit(bool exclude, bool up)
{
    beginResetModel();
    const QMap<QString, SubjectInfoTrade> rows = rowMap;
    for (const SubjectInfoTrade &row : rows) {
        const double limit = up ? row.upperLimitPrice : row.lowerLimitPrice;
        // Exact comparison works because both prices were rounded to the same decimals. The first
        // condition keeps out rows without a price, where 0 would equal an unset limit of 0.
        if (!(row.lastPrice > Epsilon && row.lastPrice == limit))
            continue;
        const QString key = row.key();
        if (exclude)
            rowKeys.removeOne(key);
        else if (!rowKeys.contains(key))
            rowKeys.append(key);
        rebuildRowIndex();
    }
    endResetModel();
    updateTotalAmount();
}

void OperatorDetailModel::excludeLimitUp(bool exclude)
{
    excludeAtLimit(exclude, true);
}

void OperatorDetailModel::excludeLimitDown(bool exclude)
{
    excludeAtLimit(exclude, false);
}

void OperatorDetailModel::updateGlobalCheckState()
{
    emit globalCheckstateChanged(checkStateValue());
}

// Visible checked rows in display order; a row hidden at its limit is left out even if its flag is
// set.
QList<SubjectInfoTrade> OperatorDetailModel::checkedRows()
{
    checkedList.clear();
    for (const QString &key : qAsConst(rowKeys)) {
        const SubjectInfoTrade &row = rowMap[key];
        if (row.checked)
            checkedList.append(row);
    }
    return checkedList;
}

void OperatorDetailModel::removeCheckedRows()
{
    beginResetModel();
    // A separate list is needed here, since the loop takes entries out of both containers.
    const QList<SubjectInfoTrade> rows = checkedRows();
    for (const SubjectInfoTrade &row : rows) {
        const QString key = row.key();
        rowKeys.removeOne(key);
        rowMap.remove(key);
        --checkedCount;
    }
    endResetModel();
    updateTotalAmount();
    rebuildRowIndex();
}

void OperatorDetailModel::clearRows()
{
    beginResetModel();
    rowKeys.clear();
    rowMap.clear();
    checkedCount = 0;
    endResetModel();
    checkedList.clear();
    rowIndex.clear();
}

void OperatorDetailModel::setPortfolioName(QString portfolioName)
{
    // The reset makes the views read the headers again; the rows themselves do not change.
    beginResetModel();
    const bool positions
        = portfolioName == QStringLiteral("我的持仓") || portfolioName == QStringLiteral("我的可用持仓");
    headers[ColBasketQuantity] = positions ? QStringLiteral("持仓数量") : QStringLiteral("组合数量");
    endResetModel();
}

void OperatorDetailModel::setAlgoId(QString algoId)
{
    beginResetModel();
    // Converted once for all rows. setText then cuts a text too long for the field at a whole
    // character.
    const QByteArray text = algoId.toUtf8();
    for (auto &row : rowMap)
        SubjectInfoTrade::setText(row.algoId, sizeof(row.algoId), text);
    endResetModel();
}

// Sets the side on hidden rows too. Order quantities are not worked out again; setTradeValue takes
// the side as its own argument for that.
void OperatorDetailModel::setSide(int side)
{
    beginResetModel();
    for (auto &row : rowMap)
        row.side = side;
    endResetModel();
}

// A row number outside the table, such as -1 for no selection, sends a default record, so
// listeners still get a signal and can clear what they show.
void OperatorDetailModel::emitCurrentRowEntrust(int row)
{
    if (row < 0 || row >= rowKeys.size()) {
        emit signalCurrentRowEntrust(SubjectInfoTrade());
        return;
    }
    emit signalCurrentRowEntrust(rowMap.value(rowKeys.at(row)));
}

// Gives 2, 3 or 4 as stored, 100 for any other known type and 0 for an unknown key. Decimals and
// trading units depend on the result.
int OperatorDetailModel::securityType(QString key) const
{
    if (!key.contains(QLatin1Char('.')))
        return 0;
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) != 1)
        return 0;
    const int type = info.SecurityType;
    return (type == 2 || type == 3 || type == 4) ? type : 100;
}

// Reads the stored quote into the record and leaves the record's other fields alone. True means
// that a quote was found; fillPrices still decides which prices are taken from it.
bool OperatorDetailModel::readQuote(QString key, SubjectInfoTrade &record) const
{
    TSMdcSecurityInfoField info {};
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (store->GetSecurityInfoByID(key, info) != 1)
        return false;
    switch (info.SecurityType) {
    case 2: {
        VexStockQuote q;
        if (store->GetStockQuote(key, q) != 1)
            return false;
        const auto &r = q.StockRecord;
        fillPrices(q, 2, record, r.PreClosePx, r.LastPx, r.UpperLimit, r.LowerLimit);
        return true;
    }
    case 3: {
        VexFundQuote q;
        if (store->GetFundQuote(key, q) != 1)
            return false;
        const auto &r = q.FundRecord;
        fillPrices(q, 3, record, r.PreClosePx, r.LastPx, r.UpperLimit, r.LowerLimit);
        return true;
    }
    case 4: {
        VexBondQuote q;
        if (store->GetBondQuote(key, q) != 1)
            return false;
        const auto &r = q.BondRecord;
        fillPrices(q, 3, record, r.PreClosePx, r.LastPx, r.UpperLimit, r.LowerLimit);
        return true;
    }
    default:
        return false;
    }
}

// Needed after keys are removed or reordered, because the row numbers behind the change shift.
void OperatorDetailModel::rebuildRowIndex()
{
    rowIndex.clear();
    for (int r = 0; r < rowKeys.size(); ++r)
        rowIndex.insert(rowKeys.at(r), r);
}

// The map only supplies the key of the changed security; the prices are read from the store.
void OperatorDetailModel::stockQuoteUpdate(QVariantMap data)
{
    const QString key = data.value(QStringLiteral("10004")).toString();
    const auto found = rowIndex.constFind(key);
    // The stored row number is checked against the key list, so an outdated index entry is ignored
    // instead of updating another security's row.
    if (found == rowIndex.constEnd() || *found < 0 || *found >= rowKeys.size() || rowKeys.at(*found) != key)
        return;
    const int r = *found;
    SubjectInfoTrade fresh;
    if (!readQuote(key, fresh))
        return;
    SubjectInfoTrade &row = rowMap[key];
    // An unchanged price causes no repaint and no new sum.
    if (fresh.lastPrice != row.lastPrice) {
        row.lastPrice = fresh.lastPrice;
        emit dataChanged(index(r, ColLast), index(r, ColLast), {});
        if (row.preClosePrice > Epsilon)
            emit dataChanged(index(r, ColChange), index(r, ColChange), {});
        // A row that is unchecked or has no quantity adds nothing to the total, so its price does
        // not start a new sum.
        if (row.checked && row.orderQuantity > 0)
            scheduleTotalAmount();
    }
    if (fresh.preClosePrice != row.preClosePrice) {
        row.preClosePrice = fresh.preClosePrice;
        emit dataChanged(index(r, ColChange), index(r, ColChange), {});
    }
    // No column shows these three fields, so no change is announced. They are set one by one
    // because assigning the whole record would keep the old limits and lose the user's entries.
    row.upperLimitPrice = fresh.upperLimitPrice;
    row.lowerLimitPrice = fresh.lowerLimitPrice;
    row.quoteStatusCode = fresh.quoteStatusCode;
}

// Follows the header check box: 2 checks the visible rows, any other state clears them. Hidden
// rows keep their flags. The state is not signalled back, so the header and the model cannot set
// each other off in a loop.
void OperatorDetailModel::slotGlobalCheckstateChanged(int checkstate)
{
    beginResetModel();
    for (const QString &key : qAsConst(rowKeys))
        rowMap[key].checked = checkstate == 2;
    checkedCount = checkstate == 2 ? rowKeys.size() : 0;
    endResetModel();
    updateTotalAmount();
}

} // namespace algodesk
