#include "AlgoFileValidator.h"

#include "FileCodes.h"
#include "FileOrderPipeline.h"
#include "FileOrderVocabulary.h"
#include "OrderFileValidator.h"

#include <RecordText.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace filebasket {

namespace {

const QString kMissingKey = QStringLiteral("Json Key错误: Json文件缺少key-[%1]!");
const QString kMissingOrders = QStringLiteral("Json错误: Json文件缺少key-[%1]!");
const QString kNeedString = QStringLiteral("Json值错误: Json文件key-[%1]需要string类型值!");
const QString kNeedStringValue = QStringLiteral("Json值错误: Json文件key-[%1]值需要string类型值!");
const QString kNeedArrayValue = QStringLiteral("Json值错误: Json文件key-[%1]值需要array类型值!");
const QString kNeedArray = QStringLiteral("Json值错误: Json文件key-[%1]需要array类型值!");
const QString kNeedObject = QStringLiteral("Json值错误: Json文件array-%1[%2]需要json项目类型值!");
const QString kNeedDouble = QStringLiteral("Json值错误: Json文件key-[%1]需要double类型值!");
const QString kNeedBool = QStringLiteral("Json值错误: Json文件key-[%1]需要bool类型值!");
const QString kEmpty = QStringLiteral("Json值错误: key-[%1]值不能为空!");
// The value is %1 and the key is %2, although the key comes first in the text, so callers pass the
// value first. They use the two-argument arg(), which replaces both markers in one pass; a value
// from the file that itself contains "%2" is therefore not expanded again.
const QString kOutOfRange = QStringLiteral("Json值错误: key-[%2]的值-[%1]超出取值范围!");
const QString kIllegal = QStringLiteral("Json值错误: key-[%2]的值-[%1]非法!");
const QString kNotRun = QStringLiteral("Json值错误: key-[%1]的值-[false]不受支持!（不支持只创建不启动的任务，未发送）");

// N is deduced from the member, so this accepts real char arrays only, not pointers. The length
// handed on counts UTF-8 bytes, not characters: a Chinese character usually takes three.
template <std::size_t N> void fillUtf8(char (&member)[N], const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()));
}

// strnlen stops at width, so an array filled to its last byte without a terminator is not read
// past its end.
QString recordText(const char *text, std::size_t width)
{
    return QString::fromUtf8(text, int(strnlen(text, width)));
}

// The integer of a JSON number, or fallback when the value is no whole number.
qint64 wholeNumber(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The limit lies just under 2^53 (about 9.007e15), up to which a double holds every integer
    // exactly, so the cast neither overflows nor rounds. 101.0 gives 101, while 101.5 and 1e16
    // give the fallback.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.0e15)
        return fallback;
    return qint64(number);
}

// Walks one create file and writes each accepted value straight into the caller's result and
// record. It holds references only, so both must outlive it, and m_algo is a view into
// record.payload, which has to be zeroed before the run and not after.
class CreateCheck
{
public:
    CreateCheck(OrderResultRecord &result, FileRequestRecord &record)
        : m_result(result)
        , m_record(record)
        , m_algo(record.payload.algo)
    {
    }

    bool run(const QByteArray &bytes);

private:
    // Returns false so that a check can be written as "return fail(...)". When a read method
    // returns false, the message has already been reported here, and its caller just passes the
    // false on.
    bool fail(const QString &message)
    {
        rejectWith(m_result, m_record, message);
        return false;
    }
    bool readAccount(const QJsonObject &account);
    bool readOrder(const QJsonObject &order);
    bool readTime(const QJsonObject &order, const QString &key, qint64 *seconds);

    OrderResultRecord &m_result;
    FileRequestRecord &m_record;
    FileAlgoRequest &m_algo;
};

// The order of the steps matters at the end: the default task name is built from the security and
// market that readOrder has stored.
bool CreateCheck::run(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("Json文件错误: %1").arg(error.errorString()));
    // An array at the top level is well-formed JSON and passes the parser, but it has no keys to
    // look up.
    if (!document.isObject())
        return fail(QStringLiteral("Json文件错误: 不是一个合法的json文件!"));
    const QJsonObject top = document.object();

    const QString &algoKey = JSON_KEY_ALGO_NAME;
    // The one key whose message is written "Json key".
    if (!top.contains(algoKey))
        return fail(QStringLiteral("Json key错误: Json文件缺少key-[%1]!").arg(algoKey));
    if (!top.value(algoKey).isString())
        return fail(kNeedString.arg(algoKey));
    const QString algoName = top.value(algoKey).toString();
    if (algoName.isEmpty())
        return fail(kEmpty.arg(algoKey));
    // The comparison ignores case: "twap" is accepted, the request carries "TWAP", and the result
    // row keeps the spelling of the file.
    const QString upper = algoName.toUpper();
    if (upper != QLatin1String("TWAP") && upper != QLatin1String("VWAP") && upper != QLatin1String("VP"))
        return fail(QStringLiteral("Json值错误: key-[%1]值不是有效的算法类型!").arg(algoKey));
    fillUtf8(m_algo.algoName, upper);
    m_result.algoName = algoName;

    // An empty array names nothing to trade for or with: it is as good as a missing key.
    const QString &accountsKey = JSON_KEY_ACCOUNTS;
    if (!top.contains(accountsKey))
        return fail(kMissingKey.arg(accountsKey));
    if (!top.value(accountsKey).isArray())
        return fail(kNeedArrayValue.arg(accountsKey));
    const QJsonArray accounts = top.value(accountsKey).toArray();
    if (accounts.isEmpty())
        return fail(kMissingKey.arg(accountsKey));
    // Only element 0 is read, here and for the orders below; further elements are neither checked
    // nor sent.
    if (!accounts.at(0).isObject())
        return fail(kNeedObject.arg(accountsKey).arg(0));
    if (!readAccount(accounts.at(0).toObject()))
        return false;

    const QString &ordersKey = JSON_KEY_ORDERS;
    if (!top.contains(ordersKey))
        return fail(kMissingOrders.arg(ordersKey));
    if (!top.value(ordersKey).isArray())
        return fail(kNeedArray.arg(ordersKey));
    const QJsonArray orders = top.value(ordersKey).toArray();
    if (orders.isEmpty())
        return fail(kMissingOrders.arg(ordersKey));
    if (!orders.at(0).isObject())
        return fail(kNeedObject.arg(ordersKey).arg(0));
    if (!readOrder(orders.at(0).toObject()))
        return false;

    QString taskName;
    if (top.contains(JSON_KEY_TASK_NAME)) {
        if (!top.value(JSON_KEY_TASK_NAME).isString())
            return fail(kNeedString.arg(JSON_KEY_TASK_NAME));
        taskName = top.value(JSON_KEY_TASK_NAME).toString();
    }
    // A missing key counts as true, so only an explicit false reaches the refusal below.
    m_algo.createAndRun = true;
    if (top.contains(JSON_KEY_CREATE_AND_RUN)) {
        if (!top.value(JSON_KEY_CREATE_AND_RUN).isBool())
            return fail(kNeedBool.arg(JSON_KEY_CREATE_AND_RUN));
        m_algo.createAndRun = top.value(JSON_KEY_CREATE_AND_RUN).toBool();
    }
    // The algo request has no field for a task that is to wait: sent, it would start at once and trade.
    if (!m_algo.createAndRun)
        return fail(kNotRun.arg(JSON_KEY_CREATE_AND_RUN));
    // Zero stands for "no number given". A string can carry the full 64-bit range, whereas a JSON
    // number is a double and wholeNumber turns anything beyond 9.0e15 into 0. A missing key,
    // unreadable text such as "12a" and a negative number end up as 0 too, and the number drawn in
    // checkAlgoCreateFile then stays in place.
    quint64 clientNo = 0;
    const QJsonValue clientValue = top.value(JSON_KEY_TASK_CLIENT_NO);
    if (clientValue.isString())
        clientNo = clientValue.toString().toULongLong();
    else
        clientNo = quint64(std::max<qint64>(wholeNumber(clientValue, 0), 0));
    if (clientNo != 0)
        m_result.clientOrderId = clientNo;
    // Taken from the result after the choice above, so the row and the request carry the same
    // number.
    m_algo.taskClientNo = m_result.clientOrderId;

    // Without a name, one is made from the algorithm, a running number, the security and the
    // market. The running number is one more than the tasks of this algorithm summed over the fund
    // accounts: with two stored TWAP tasks, security 600000 and market 101 it gives
    // "TWAP_3_600000.101".
    if (taskName.isEmpty()) {
        VexBusinessData *store = VexBusinessData::GetInstance();
        int existing = 0;
        for (const QString &account : store->GetAllFundAccounts())
            existing
                += store->GetKalAlgoTaskCountByAlgoName(store->GetTradeAccountByFundAccount(account), account, upper);
        taskName = QStringLiteral("%1_%2_%3.%4")
                       .arg(upper)
                       .arg(existing + 1)
                       .arg(recordText(m_algo.securityId, sizeof m_algo.securityId))
                       .arg(m_algo.marketId);
    }
    fillUtf8(m_algo.taskName, taskName);
    return true;
}

// The fund account has to be accepted before the asset property is looked at, because the property
// is compared with the type stored for that account.
bool CreateCheck::readAccount(const QJsonObject &account)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString &custKey = JSON_KEY_CUST_ID;
    if (!account.contains(custKey))
        return fail(kMissingKey.arg(custKey));
    if (!account.value(custKey).isString())
        return fail(kNeedString.arg(custKey));
    const QString custId = account.value(custKey).toString();
    if (custId.isEmpty())
        return fail(QStringLiteral("Json值错误: json文件key-[%1]的值不能为空!").arg(custKey));
    fillUtf8(m_algo.custId, custId);
    m_result.custId = custId;

    const QString &fundKey = JSON_KEY_FUND_ACCOUNT_ID;
    if (!account.contains(fundKey))
        return fail(kMissingKey.arg(fundKey));
    if (!account.value(fundKey).isString())
        return fail(kNeedString.arg(fundKey));
    const QString fundAccount = account.value(fundKey).toString();
    if (fundAccount.isEmpty())
        return fail(kEmpty.arg(fundKey));
    // The account may be in either list; it is refused only when both lack it.
    if (!store->GetAllFundAccounts().contains(fundAccount) && !store->GetCreditFundAccounts().contains(fundAccount))
        return fail(QStringLiteral("Json值错误: key-[%2]的值-[%1]不在您的账户列表内!").arg(fundAccount, fundKey));
    fillUtf8(m_algo.fundAccount, fundAccount);
    m_result.fundAccount = fundAccount;

    const QString &propKey = JSON_KEY_ASSET_PROP;
    // The type is turned into text so that it can be compared with the string from the file.
    const QString accountType = QString::number(store->GetFundAccountType(fundAccount));
    const QString outOfRange
        = QStringLiteral("Json值错误: key-[%2]的值-[%1]超出取值范围!(目前算法仅支持现货和信用交易）");
    QString assetProp;
    if (account.contains(propKey)) {
        if (!account.value(propKey).isString())
            return fail(kNeedString.arg(propKey));
        assetProp = account.value(propKey).toString();
        // An empty value and a missing key differ. Empty means "0" and must still match the
        // account, so it is refused for an account of type 7; a missing key takes over the
        // account's own type, which then has to be 0 or 7.
        if (assetProp.isEmpty())
            assetProp = QStringLiteral("0");
        if (assetProp != QLatin1String("0") && assetProp != QLatin1String("7"))
            return fail(outOfRange.arg(assetProp, propKey));
        m_result.assetProp = assetProp;
        if (assetProp != accountType)
            return fail(QStringLiteral("Json值错误: key-[%2]的值-[%1]与资金账户不匹配!").arg(assetProp, propKey));
    } else {
        assetProp = accountType;
        if (assetProp != QLatin1String("0") && assetProp != QLatin1String("7"))
            return fail(outOfRange.arg(assetProp, propKey));
        m_result.assetProp = assetProp;
    }
    fillUtf8(m_algo.assetProp, assetProp);
    return true;
}

// Turns a time of day into epoch seconds for today. The output is written only on success, so the
// caller's variable keeps its value when false is returned.
bool CreateCheck::readTime(const QJsonObject &order, const QString &key, qint64 *seconds)
{
    if (!order.contains(key))
        return fail(kMissingKey.arg(key));
    if (!order.value(key).isString())
        return fail(kNeedString.arg(key));
    const QString text = order.value(key).toString();
    if (!QTime::fromString(text, FMT_TIME).isValid())
        return fail(kIllegal.arg(text, key));
    // The text holds no date, so the current one is put in front. The result is read as local time
    // and therefore depends on the day and time zone of the machine doing the check.
    const QDateTime when
        = QDateTime::fromString(QDate::currentDate().toString(FMT_DATE) + QLatin1Char(' ') + text, FMT_DATE_TIME);
    if (!when.isValid())
        return fail(kIllegal.arg(text, key));
    *seconds = when.toSecsSinceEpoch();
    return true;
}

// Fills the order part of the request. The order type is settled before the price, since it
// decides whether a price is required, and the parameter text comes last because it needs the
// times, rate and amount.
bool CreateCheck::readOrder(const QJsonObject &order)
{
    const QString &securityKey = JSON_KEY_SECURITY_ID;
    if (!order.contains(securityKey))
        return fail(kMissingKey.arg(securityKey));
    if (!order.value(securityKey).isString())
        return fail(kNeedStringValue.arg(securityKey));
    fillUtf8(m_algo.securityId, order.value(securityKey).toString());

    const QString &marketKey = JSON_KEY_MARKET_ID;
    if (!order.contains(marketKey))
        return fail(kMissingKey.arg(marketKey));
    // The fallback -1 is no accepted market, so a string or a fraction fails the range check and
    // is shown as -1. A whole number such as 103 is stored as -1 too, but the message names 103.
    const qint64 market = wholeNumber(order.value(marketKey), -1);
    m_algo.marketId = int32_t(market == 101 || market == 102 ? market : -1);
    if (market != 101 && market != 102)
        return fail(kOutOfRange.arg(QString::number(market), marketKey));

    const QString &sideKey = JSON_KEY_SIDE;
    if (!order.contains(sideKey))
        return fail(kMissingKey.arg(sideKey));
    if (!order.value(sideKey).isString())
        return fail(kNeedString.arg(sideKey));
    const QString sideText = order.value(sideKey).toString();
    if (sideText.isEmpty())
        return fail(QStringLiteral("Json值错误: key-[%1]的值不可为空!").arg(sideKey));
    // Zero is the answer for a side text that is not recognised, so it must not become the code of
    // a real side.
    m_algo.side = parseOrderFileSide(sideText);
    if (m_algo.side == 0)
        return fail(kOutOfRange.arg(sideText, sideKey));

    const QString &qtyKey = JSON_KEY_ALGO_QTY;
    if (!order.contains(qtyKey))
        return fail(kMissingKey.arg(qtyKey));
    if (!order.value(qtyKey).isDouble())
        return fail(kNeedDouble.arg(qtyKey));
    m_algo.quantity = order.value(qtyKey).toDouble();
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well; the second test refuses infinity.
    if (!(m_algo.quantity > 0.000001) || !std::isfinite(m_algo.quantity))
        return fail(kOutOfRange.arg(QString::number(m_algo.quantity, 'f', 3), qtyKey));

    const QString &typeKey = JSON_KEY_ORDER_TYPE;
    // Type 1 applies when the key is missing.
    qint64 orderType = 1;
    if (order.contains(typeKey))
        orderType = wholeNumber(order.value(typeKey), 1);
    if (orderType != 1 && orderType != 2)
        return fail(kOutOfRange.arg(QString::number(orderType), typeKey));
    m_algo.orderType = int32_t(orderType);

    const QString &priceKey = JSON_KEY_ALGO_PRICE;
    if (order.contains(priceKey)) {
        if (!order.value(priceKey).isDouble())
            return fail(kNeedDouble.arg(priceKey));
        const double price = order.value(priceKey).toDouble();
        // Only type 2 uses the price. With type 1 a price in the file must still be a number, but
        // 0 is stored in its place; with type 2 it must be above 0.000001.
        m_algo.price = orderType == 2 ? price : 0;
        if (orderType == 2 && !(price > 0.000001))
            return fail(kOutOfRange.arg(QString::number(price, 'g', 6), priceKey));
    } else if (orderType == 2) {
        return fail(kMissingKey.arg(priceKey));
    }

    qint64 start = 0;
    qint64 end = 0;
    // The start is read first and a failure there skips the end, so only one message is reported.
    // The request gets the times once both are good.
    if (!readTime(order, JSON_KEY_TIME_START, &start) || !readTime(order, JSON_KEY_TIME_END, &end))
        return false;
    m_algo.startTime = start;
    m_algo.endTime = end;

    const QString &rateKey = JSON_KEY_PART_RATE;
    if (!order.contains(rateKey))
        return fail(kMissingKey.arg(rateKey));
    if (!order.value(rateKey).isDouble())
        return fail(kNeedDouble.arg(rateKey));
    const double partRate = order.value(rateKey).toDouble();
    // The margin of 0.000001 at both ends lets rounding noise around 0 and 1 through: 1.0000005
    // passes and is written as "1.000" below.
    if (partRate < -0.000001 || partRate > 1.000001)
        return fail(kOutOfRange.arg(QString::number(partRate, 'f', 3), rateKey));

    const QString &amountKey = JSON_KEY_MIN_AMOUNT;
    double minAmount = 0;
    if (order.contains(amountKey)) {
        if (!order.value(amountKey).isDouble())
            return fail(kNeedDouble.arg(amountKey));
        minAmount = order.value(amountKey).toDouble();
        if (minAmount < -0.000001)
            return fail(kOutOfRange.arg(QString::number(minAmount, 'g', 6), amountKey));
    }
    if (order.contains(JSON_KEY_ALGO_PARAMS) && !order.value(JSON_KEY_ALGO_PARAMS).isArray())
        return fail(kNeedArray.arg(JSON_KEY_ALGO_PARAMS));

    // Pairs are joined by "||" and a name is separated from its value by "&&". A rate of 0.25
    // without a minimum amount ends in "PartRate&&0.250||MinAmount&&0.000"; the times appear as
    // epoch seconds.
    fillUtf8(m_algo.params,
        QStringLiteral("TimeStart&&%1||TimeEnd&&%2||PartRate&&%3||MinAmount&&%4")
            .arg(start)
            .arg(end)
            .arg(QString::number(partRate, 'f', 3), QString::number(minAmount, 'f', 3)));
    return true;
}

} // namespace

// The order is part of the file format: checkAlgoCmdLine compares the header with this list and
// then picks fields by fixed positions 0 to 4. Moving a column here means changing those positions
// too.
const QStringList &algoCmdFileColumns()
{
    static const QStringList columns { QStringLiteral("cust_id"), QStringLiteral("fund_account_id"),
        QStringLiteral("orig_task_no"), QStringLiteral("op_type"), QStringLiteral("task_client_no") };
    return columns;
}

bool checkAlgoCreateFile(
    const QByteArray &bytes, const QFileInfo &fileInfo, OrderResultRecord &result, FileRequestRecord &record, int kind)
{
    // Only the last suffix is dropped: "a.b.json" becomes "a.b".
    result.fileName = fileInfo.completeBaseName();
    result.type = ResultTypeAlgoCreate;
    result.clientOrderId = VexComUtils::GetInstance()->GetClientSeqID();
    // The record may hold an earlier request, so the payload is cleared before anything is
    // written. Fields that no check fills then stay 0 and texts stay empty.
    std::memset(&record.payload, 0, sizeof record.payload);
    record.errorText[0] = 0;
    record.payload.algo.clientSeqNo = VexComUtils::GetInstance()->GetClientSeqID();
    // Tested after the reset, so that even a refusal for the wrong kind leaves a cleared payload
    // and a row with file name, type and number.
    if (kind != FileKindAlgoCreate) {
        rejectWith(result, record, QStringLiteral("文件类型错误，filetype:%1").arg(kind));
        return false;
    }
    record.kind = FileKindAlgoCreate;
    return CreateCheck(result, record).run(bytes);
}

bool checkAlgoCmdLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, OrderResultRecord &result,
    FileRequestRecord &record, int kind)
{
    result.fileName = fileInfo.completeBaseName();
    result.type = ResultTypeAlgoCmd;
    result.clientOrderId = VexComUtils::GetInstance()->GetClientSeqID();
    std::memset(&record.payload, 0, sizeof record.payload);
    record.errorText[0] = 0;
    record.payload.algo.clientSeqNo = VexComUtils::GetInstance()->GetClientSeqID();
    if (kind != FileKindAlgoCmd) {
        rejectWith(result, record, QStringLiteral("文件类型错误，filetype:%1").arg(kind));
        return false;
    }
    record.kind = FileKindAlgoCmd;
    const QStringList &columns = algoCmdFileColumns();
    // Empty fields are kept, so a line ending in a comma still has its last column. There is no
    // quoting: a comma inside a value adds a field and fails the count.
    const QStringList fields = line.split(QLatin1Char(','));
    if (lineIndex == 0) {
        if (fields.size() != columns.size()) {
            rejectWith(result, record,
                QStringLiteral("标题数量有误，应有%1，实际为%2").arg(columns.size()).arg(fields.size()));
            return false;
        }
        for (int i = 0; i < columns.size(); ++i) {
            // The match is exact, so a different case or an extra space is refused.
            if (fields.at(i) != columns.at(i)) {
                rejectWith(result, record,
                    QStringLiteral("标题有误，应为") + columns.at(i) + QStringLiteral("，实际为") + fields.at(i));
                return false;
            }
        }
        return true;
    }
    // A refused line's row carries what the line names, as an order line's does: only from a line with the
    // header's number of fields, where every column is in its place.
    if (fields.size() == columns.size()) {
        result.custId = fields.at(0);
        result.fundAccount = fields.at(1);
        result.origTaskNo = fields.at(2).toULongLong();
        bool ok = false;
        // Only a usable number replaces the drawn one. Text that cannot be read leaves the row
        // with the drawn number here and is refused further down.
        const quint64 own = fields.at(4).toULongLong(&ok);
        if (ok && own != 0)
            result.clientOrderId = own;
    }
    if (fields.size() != columns.size()) {
        rejectWith(result, record,
            QStringLiteral("第%3行内容数量有误，应有%1，实际为%2")
                .arg(columns.size())
                .arg(fields.size())
                .arg(lineIndex));
        return false;
    }
    // Covers fund_account_id, orig_task_no and op_type. Columns 0 and 4, the customer and the
    // client number, may be empty.
    for (int i = 1; i <= 3; ++i) {
        if (fields.at(i).isEmpty()) {
            rejectWith(
                result, record, QStringLiteral("第%1行 ").arg(lineIndex) + columns.at(i) + QStringLiteral("为空"));
            return false;
        }
    }
    const QString &fundAccount = fields.at(1);
    qDebug() << "运行到检测资金账号是否一致";
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (!store->GetAllFundAccounts().contains(fundAccount)) {
        rejectWith(result, record, QStringLiteral("资金账户与用户登录不符，账号为") + fundAccount);
        return false;
    }
    FileAlgoRequest &algo = record.payload.algo;
    fillUtf8(algo.fundAccount, fundAccount);
    fillUtf8(algo.custId, fields.at(0));
    bool opTypeOk = false;
    // The flag is kept because toUInt returns 0 for unreadable text, and 0 lies within the
    // accepted range of 0 to 6. It is tested after the task lookup, so a line with both an unknown
    // task and a bad operation is refused for the task.
    const uint opType = fields.at(3).toUInt(&opTypeOk);
    algo.opType = int32_t(opType);
    algo.origTaskNo = int64_t(result.origTaskNo);

    TSAlgoTaskEntityField task {};
    // Looked up by fund account and number together, using the number's text as it stands in the
    // line. All the copies below depend on this lookup having succeeded.
    if (!FileOrderPipeline::storedTask(fundAccount, fields.at(2), task)) {
        rejectWith(
            result, record, QStringLiteral("%1资金账号下无此母单，错误母单编号为：").arg(fundAccount) + fields.at(2));
        return false;
    }
    algo.marketId = task.marketCode;
    // Copies the full width of the target, so the source array must be at least that wide. The
    // last byte is then set to 0 because the copy itself does not guarantee a terminator.
    std::memcpy(algo.securityId, task.securityCode, sizeof algo.securityId);
    algo.securityId[sizeof algo.securityId - 1] = 0;
    algo.price = task.entrustPrice;
    algo.quantity = task.entrustQuantity;
    algo.side = task.side;
    algo.orderType = task.orderType;
    // strnlen bounds the read by the width of the source, which may be filled without a
    // terminator.
    RecordText::fill(algo.algoName, task.strategyName, strnlen(task.strategyName, sizeof task.strategyName));
    algo.startTime = task.timeStart;
    algo.endTime = task.timeEnd;
    RecordText::fill(algo.params, task.strategyParam, strnlen(task.strategyParam, sizeof task.strategyParam));

    // A value that is no unsigned decimal ("x", "-1") would read as 0 and be sent as that operation.
    if (!opTypeOk || opType > 6) {
        rejectWith(result, record, QStringLiteral("operate_type取值不在规定范围内") + fields.at(3));
        return false;
    }
    const QString &clientText = fields.at(4);
    // An empty field means that the file leaves the number open, and a fresh one is drawn. A given
    // one must be a readable, non-zero 64-bit number; 0 is refused here, whereas a create file
    // treats it as not given.
    if (!clientText.isEmpty()) {
        bool ok = false;
        const qulonglong value = clientText.toULongLong(&ok);
        if (!ok || value == 0) {
            rejectWith(result, record,
                QStringLiteral("client_order_id应为不超过uint64(即18446744073709551616)的正整数。现在为：")
                    + clientText);
            return false;
        }
        algo.taskClientNo = value;
    } else {
        algo.taskClientNo = VexComUtils::GetInstance()->GetClientSeqID();
    }
    // Overwrites the number set at the start, so that the row and the request agree even when a
    // fresh one was drawn just above.
    result.clientOrderId = algo.taskClientNo;
    return true;
}

} // namespace filebasket
