#include "OrderResult.h"

#include "FileCodes.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"

#include <AnswerFieldsQt.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QDebug>
#include <QHash>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <charconv>
#include <vector>

namespace filebasket {

OrderResult *OrderResult::getInstance()
{
    static OrderResult instance;
    return &instance;
}

OrderResult::OrderResult(FileStatisticStore *store, ResultFileSet::Clock clock)
    : ResultWriter(store,
        { { FILE_ORDER_RESULT, HEADER_ORDER_RESULT }, { FILE_MARGIN_ORDER_RESULT, HEADER_MARGIN_ORDER_RESULT },
            { FILE_ALGO_RESULT, HEADER_ALGO_RESULT }, { FILE_ALGO_CMD_RESULT, HEADER_ALGO_CMD_RESULT } },
        std::move(clock))
{
}

OrderResult::~OrderResult()
{
    // The writer thread calls writeReplies of this class: it ends before the class goes.
    stop();
}

void OrderResult::setRowListener(RowListener listener)
{
    m_rowListener = std::move(listener);
}

namespace {

// A row built straight into its bytes: text fields as resultField leaves them (",", CR and LF as blanks), in UTF-8.
class RowBytes
{
public:
    explicit RowBytes(int reserve) { m_bytes.reserve(reserve); }
    RowBytes &text(const QString &value)
    {
        separate();
        const int from = m_bytes.size();
        m_bytes += value.toUtf8();
        for (int i = from; i < m_bytes.size(); ++i) {
            const char c = m_bytes.at(i);
            if (c == ',' || c == '\r' || c == '\n')
                m_bytes[i] = ' ';
        }
        return *this;
    }
    template <typename Number> RowBytes &number(Number value)
    {
        separate();
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
        m_bytes.append(digits, int(end.ptr - digits));
        return *this;
    }
    QByteArray done()
    {
        m_bytes += '\n';
        return std::move(m_bytes);
    }

private:
    void separate()
    {
        if (m_fields++ > 0)
            m_bytes += ',';
    }
    QByteArray m_bytes;
    int m_fields = 0;
};

} // namespace

QByteArray OrderResult::rowOf(const OrderResultRecord &r, int accountTypeForCmd)
{
    RowBytes row(128 + r.errorInfo.size() * 3);
    switch (r.type) {
    case ResultTypeAlgoCreate:
        row.text(r.fileName).text(r.algoName).text(r.custId).text(r.fundAccount).number(r.clientOrderId);
        row.text(r.orderId).text(r.taskName).number(r.status).text(r.assetProp).number(r.errorCode);
        row.text(r.errorInfo);
        break;
    case ResultTypeAlgoCmd:
        row.text(r.fileName).text(r.algoName).text(r.custId).text(r.fundAccount).number(r.clientOrderId);
        row.number(r.origTaskNo).number(accountTypeForCmd).number(r.errorCode).text(r.errorInfo);
        break;
    default:
        row.text(r.fileName).text(r.custId).text(r.fundAccount).number(r.clientOrderId).text(r.securityCode);
        row.number(r.marketId).text(r.orderId).number(r.status).text(r.execType).number(r.errorCode);
        row.text(r.errorInfo);
        if (r.type == ResultTypeMarginOrder)
            row.number(7);
        break;
    }
    return row.done();
}

namespace {

// The result file a record's row goes to, and the row.
int placeOf(const OrderResultRecord &record, QByteArray &row)
{
    switch (record.type) {
    case ResultTypeMarginOrder:
        row = OrderResult::rowOf(record, 0);
        return OrderResult::MarginOrderFile;
    case ResultTypeAlgoCreate:
        row = OrderResult::rowOf(record, 0);
        return OrderResult::AlgoFile;
    case ResultTypeAlgoCmd:
        row = OrderResult::rowOf(record, VexBusinessData::GetInstance()->GetFundAccountType(record.fundAccount));
        return OrderResult::AlgoCmdFile;
    default:
        row = OrderResult::rowOf(record, 0);
        return OrderResult::OrderFile;
    }
}

} // namespace

bool OrderResult::Write(const OrderResultRecord &record, const QString &answerKey)
{
    QByteArray row;
    const int index = placeOf(record, row);
    bool kept = false;
    const bool written = m_files.append(index, row, "OrderResult::Write", &kept);
    if (!written)
        retryWithheld();
    if (kept && m_rowRecorder && !answerKey.isEmpty()) {
        row.chop(1);
        m_rowRecorder({ { answerKey, index, record.errorCode, row } });
    }
    return written;
}

// One write per file for the whole batch: the rows are on disk as soon as the batch is, and a burst of replies
// costs one system call instead of one per row. The files of the batch are looked up, and its answers counted, under
// one lock each.
void OrderResult::writeReplies(const QList<QVariantMap> &replies)
{
    qDebug() << "OrderResult::dealOrderResult start";
    enum { SeqId, Account, Status, OrderNo, CustId, Security, Market, EntrustNo, ErrorCode, ErrorText, Keys };
    ReplyFields<Keys> fields({ KEY_CLIENT_SEQ_ID, KEY_FUND_ACCOUNT, KEY_ORDER_STATUS, KEY_ORDER_NO, KEY_CUST_ID,
        KEY_SECURITY_CODE, KEY_MARKET_CODE, KEY_ENTRUST_NO, KEY_ERROR_CODE, KEY_ERROR_MESSAGE });
    // Each reply's fields are read once, for its file and for its row.
    std::vector<ReplyFields<Keys>::Values> read;
    read.reserve(std::size_t(replies.size()));
    QVector<QString> ids;
    ids.reserve(replies.size());
    QVector<FileStatisticStore::Naming> named;
    named.reserve(replies.size());
    for (const QVariantMap &reply : replies) {
        fields.read(reply);
        read.push_back(fields.values());
        ids.append(fields.value(SeqId).toString());
        const auto given = [&](int index) { return read.back()[std::size_t(index)]; };
        named.append({ given(OrderNo), given(Account), given(Security) });
    }
    // A reply naming another order than the line sent under its id is none of the line's: no row, no answer.
    const QVector<QString> fileNames = m_store->AnsweredFilesOf(ids, named);
    QVector<FileStatisticStore::Answer> answers;
    answers.reserve(replies.size());
    QVector<bool> margins;
    margins.reserve(replies.size());
    QByteArray rows[2];
    rows[0].reserve(replies.size() * 96);
    QHash<QString, int> accountTypes;
    QVector<FileOrderJournal::AnswerRow> answerRows;
    if (m_rowRecorder)
        answerRows.reserve(replies.size());
    for (int i = 0; i < replies.size(); ++i) {
        // A reply that belongs in a result file: one of a request of a file, for an ordinary or credit account.
        if (fileNames.at(i).isEmpty())
            continue;
        fields.use(read[std::size_t(i)]);
        // Padded, the account would be found under no type and the line's answer would get no row.
        const QString fundAccount = AnswerFields::trimmedText(fields.value(Account).toString());
        auto type = accountTypes.find(fundAccount);
        if (type == accountTypes.end())
            type = accountTypes.insert(fundAccount, VexBusinessData::GetInstance()->GetFundAccountType(fundAccount));
        const int accountType = *type;
        if (accountType != TSFundAccountType_SPOT && accountType != TSFundAccountType_CREDIT)
            continue;
        const int orderStatus = int(fields.value(Status).toLongLong());
        OrderResultRecord record;
        record.fileName = fileNames.at(i);
        record.clientOrderId = fields.value(OrderNo).toULongLong();
        record.custId = fields.value(CustId).toString();
        record.fundAccount = fundAccount;
        record.securityCode = AnswerFields::trimmedText(fields.value(Security).toString());
        record.marketId = int32_t(fields.value(Market).toLongLong());
        record.orderId = fields.value(EntrustNo).toString();
        record.status = orderStatusToFileCode(orderStatus);
        record.execType = QString(QLatin1Char(orderStatusToExecType(orderStatus)));
        record.errorCode = int32_t(fields.value(ErrorCode).toLongLong());
        record.errorInfo = fields.value(ErrorText).toString();
        record.type = accountType;
        const bool margin = accountType == TSFundAccountType_CREDIT;
        const QByteArray row = rowOf(record, 0);
        rows[margin ? 1 : 0] += row;
        if (m_rowRecorder)
            answerRows.append({ ids.at(i), margin ? MarginOrderFile : OrderFile, record.errorCode, row.chopped(1) });
        answers.append({ record.errorCode, fundAccount, ids.at(i), FileKindOrder });
        margins.append(margin);
    }
    bool written[2] = { true, true };
    bool kept[2] = { true, true };
    if (!rows[0].isEmpty())
        written[0] = m_files.appendRows(OrderFile, rows[0], "OrderResult::dealOrderResult", &kept[0]);
    if (!rows[1].isEmpty())
        written[1] = m_files.appendRows(MarginOrderFile, rows[1], "OrderResult::dealOrderResult", &kept[1]);
    if (m_rowRecorder) {
        // Only rows a kill cannot lose: a start writes a row for a line without one.
        if (!kept[0] || !kept[1])
            answerRows.erase(std::remove_if(answerRows.begin(), answerRows.end(),
                                 [&kept](const FileOrderJournal::AnswerRow &row) {
                                     return !kept[row.file == MarginOrderFile ? 1 : 0];
                                 }),
                answerRows.end());
        m_rowRecorder(answerRows);
    }
    m_store->OrderAnswers(answers);
    if (m_rowListener) {
        for (int i = 0; i < answers.size(); ++i)
            m_rowListener(answers.at(i).clientSeqId, written[margins.at(i) ? 1 : 0]);
    }
    qDebug() << "OrderResult::dealOrderResult end";
}

} // namespace filebasket
