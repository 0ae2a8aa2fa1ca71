// The order and execution journals of the download service: initial and incremental writers, on the writer thread.

#include "DownloadFormat.h"
#include "FileCodes.h"
#include "FileDownloadService.h"
#include "FileOrderVocabulary.h"

#include <MessageIdentifiers.h>
#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <QDebug>

namespace filebasket {

namespace {

// Binding to an array reference keeps the size N in the type, so only a fixed-size char member is
// accepted and a bare pointer does not compile. The text goes through csvField after the Latin-1
// conversion, as the account names do.
template <std::size_t N> QByteArray field(const char (&member)[N])
{
    return csvField(RecordText::toLatin1String(member));
}

// Drops the fraction toward zero: 100.7 gives 100 and -1.5 gives -1. Converting a double that does
// not fit into qint64 is undefined in C++, so values outside the range give 0. The test is written
// as a negated "inside the range" so that NaN, which fails every comparison, also ends up at 0.
qint64 truncated(double value)
{
    if (!(value > -9.2e18 && value < 9.2e18))
        return 0;
    return qint64(value);
}

QByteArray num(qint64 value)
{
    return QByteArray::number(value);
}

// Selects the number formats of a line, not its file. The initial passes use Initial; the
// incremental passes choose by the assetProp of the update, while the file and its extra last
// column follow the account type. The two are therefore passed separately as kind and creditFile.
enum class Line { Initial, IncrementalCredit, IncrementalOrdinary };

// Builds one complete journal line, newline included, so that callers can append several to one
// buffer. The order of the fields is the column order of the file and has to stay in step with the
// HEADER_ORDER and HEADER_MARGIN_ORDER texts.
QByteArray orderLine(const TSEntrustEntityField &o, const QString &fundAccount, Line kind, bool creditFile)
{
    const bool ordinaryIncrement = kind == Line::IncrementalOrdinary;
    // A business type of 0 is written as 1 on initial and incremental credit lines, but stays 0 on
    // incremental ordinary ones. Any other value passes unchanged, so 3 is written as 3 in all
    // kinds.
    const int business = (o.businessType == 0 && !ordinaryIncrement) ? 1 : int(o.businessType);
    QByteArrayList f;
    // Two columns depend on the kind. The entrust quantity goes through roundedHalfUp on an
    // incremental ordinary line and is cut off otherwise, so 100.7 becomes 100 there. The column
    // after the entrust number is empty on an initial line and a single space on an incremental
    // one.
    f << field(o.custId) << csvField(fundAccount) << field(o.stockAcc) << field(o.securityCode) << num(o.marketCode)
      << orderTypeToFileCode(o.orderType).toLatin1()
      << num(ordinaryIncrement ? roundedHalfUp(o.entrustQuantity) : truncated(o.entrustQuantity))
      << sideToFileCode(o.side).toLatin1() << num(o.InsertTime) << num(orderStatusToFileCode(o.ordStatus))
      << num(roundedHalfUp(o.leftQty)) << num(roundedHalfUp(o.cumQty)) << plainReal(o.entrustPrice)
      << plainReal(o.dealPrice) << field(o.entrustNo) << (kind == Line::Initial ? QByteArray() : QByteArray(" "))
      << QByteArray(1, orderStatusToExecType(o.ordStatus)) << num(business);
    // Lines in a credit file carry one more column at the end. toULongLong gives 0 for text that
    // is not a number, so an empty kalOrderNo is written as 0 and the column count stays constant.
    if (creditFile)
        f << QByteArray::number(RecordText::toLatin1String(o.kalOrderNo).toULongLong());
    return f.join(',') + '\n';
}

// Joins a deal with the order it belongs to: status, order price, order quantities and business
// type come from the order, the rest from the deal. The order is passed in already looked up;
// callers start it zeroed and do not test the lookup result, so a line is produced either way.
QByteArray dealLine(const TSExecutionEntityField &d, const TSEntrustEntityField &o, const QString &fundAccount,
    Line kind, bool creditFile)
{
    const bool ordinaryIncrement = kind == Line::IncrementalOrdinary;
    // Initial lines follow the account's file: rounded quantities on a credit account, plain ones on an ordinary.
    const bool roundedQty = kind == Line::IncrementalCredit || (kind == Line::Initial && creditFile);
    // The same rule for a zero business type as in orderLine, here applied to the order and not to
    // the deal. An order left zeroed gives 1, or 0 on an incremental ordinary line.
    const int business = (o.businessType == 0 && !ordinaryIncrement) ? 1 : int(o.businessType);
    QByteArrayList f;
    // Order quantity, filled quantity and deal quantity each have their own format by kind. For
    // example, the deal quantity is rounded to a whole number only on incremental ordinary lines
    // and goes through fixed3 on the others. Changing one format changes how new lines compare
    // with those already in the file.
    f << field(d.custId) << csvField(fundAccount) << field(d.stockAcc) << field(d.securityCode) << num(d.marketCode)
      << field(d.entrustNo) << num(orderStatusToFileCode(o.ordStatus))
      << QByteArray(1, orderStatusToExecType(o.ordStatus)) << fixed3(o.entrustPrice)
      << (roundedQty ? num(roundedHalfUp(o.entrustQuantity)) : plainReal(o.entrustQuantity))
      << num(roundedHalfUp(o.leftQty)) << (ordinaryIncrement ? plainReal(o.cumQty) : num(roundedHalfUp(o.cumQty)))
      << num(d.dealTime) << field(d.dealNo) << fixed3(d.dealPrice)
      << (ordinaryIncrement ? num(roundedHalfUp(d.dealQuantity)) : fixed3(d.dealQuantity)) << fixed3(d.dealAmount)
      << num(business) << sideToFileCode(d.side).toLatin1();
    if (creditFile) {
        // The two branches differ for numbers above 9223372036854775807: the unsigned conversion
        // keeps them, while the signed one fails and yields 0. Below that limit, non-negative
        // numbers come out the same.
        if (ordinaryIncrement)
            f << QByteArray::number(RecordText::toLatin1String(d.kalOrderNo).toULongLong());
        else
            f << QByteArray::number(quint64(RecordText::toLatin1String(d.kalOrderNo).toLongLong()));
    }
    return f.join(',') + '\n';
}

// Gate used by all four writers before they pick a file. Past it, "not credit" can be read as
// "ordinary", which is what the credit flags in the writers rely on.
bool usableType(int type)
{
    return type == TSFundAccountType_SPOT || type == TSFundAccountType_CREDIT;
}

} // namespace

// Writes the orders the store already holds, account by account. A problem with one account only
// skips that account, and the loop goes on with the next. updateOrder calls it when a reset of the
// order journal has been requested.
void FileDownloadService::initEntrustOutput()
{
    AccountOptions options;
    QString dir;
    // The pass works on local options and directory from here on, so one pass uses the same set of
    // accounts and one directory throughout.
    copyOptions(options, dir);
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        const QString &account = it.key();
        if (!it->bOrder)
            continue;
        const int type = store->GetFundAccountType(account);
        if (!usableType(type))
            continue;
        // The account name becomes part of the file path, so it is checked before filePath is
        // called.
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            continue;
        }
        const bool credit = type == TSFundAccountType_CREDIT;
        AppendFile file;
        // Opening comes before the store query and the filter, so an account whose file cannot be
        // opened leaves m_state untouched and needs no rollback.
        if (!file.open(filePath(dir, credit ? FILE_MARGIN_ORDER : FILE_ORDER, account),
                (credit ? HEADER_MARGIN_ORDER : HEADER_ORDER).toUtf8())) {
            qDebug().noquote() << Q_FUNC_INFO << "fail to open file:" << file.path();
            continue;
        }
        const QString tradeAccount = store->GetTradeAccountByFundAccount(account);
        QList<TSEntrustEntityField> orders;
        const int got = credit ? store->GetKalCreditOrdersByAccount(tradeAccount, account, orders)
                               : store->GetKalOrdersByAccount(tradeAccount, account, orders);
        if (got != 1) {
            qDebug().noquote() << (credit ? "get initialized credit orders failed. iRet: "
                                          : "get initialized orders failed. iRet: ")
                               << got;
            continue;
        }
        QList<TSEntrustEntityField> passed;
        DownloadFileState::Undo undo;
        // The filter puts the orders still to be written into passed and records its changes to
        // m_state in undo. The state thus runs ahead of the file until the write below has
        // succeeded.
        const int checked = m_state->filterEntrusts(account, orders, passed, &undo);
        if (checked != 1) {
            qDebug().noquote() << (credit ? "check initialized credit orders status failed. iRet: "
                                          : "check initialized orders status failed. iRet: ")
                               << checked;
            continue;
        }
        QByteArray lines;
        // All lines of the account are collected and handed over in one write, which matches the
        // single undo for the whole batch: either the batch counts as written or all of it is
        // rolled back.
        for (const TSEntrustEntityField &order : passed)
            lines += orderLine(order, account, Line::Initial, credit);
        if (!file.write(lines)) {
            // Without the rollback the state would go on treating these orders as written, and a
            // later pass would leave them out of the file.
            m_state->rollback(undo);
            continue;
        }
        {
            // The lock covers just the counter and is released before stampTime and updateNumData
            // are called. The counter grows by the orders that passed the filter, not by all those
            // read from the store.
            QMutexLocker lock(&m_countLock);
            m_newOrderCounts[account] += passed.size();
        }
        stampTime(account, Order);
        updateNumData();
    }
}

// One pass over the order journal: prepare the resume state, do a requested initial write, sort
// the pending updates by account, then append a line for each update that passes the checks.
// Updates leave m_grouping only at the end of an account's turn, so a failed open or write keeps
// them for a later pass.
void FileDownloadService::updateOrder()
{
    {
        AccountOptions options;
        QString dir;
        copyOptions(options, dir);
        // Done on every pass, even when no update is pending, and ahead of the initial write,
        // which already filters against m_state.
        ensureResumeState(options, dir);
    }
    // exchange reads and clears the flag in one step, so a reset requested while the initial write
    // is running stays set for the next pass. The initial write comes before the pending updates
    // are taken; those then pass through checkEntrust against the state it left.
    if (m_reset[Order].exchange(false))
        initEntrustOutput();
    const QList<QVariantMap> working = take(m_pending[Order]);
    // This return also leaves alone updates held over in m_grouping from an earlier pass. They are
    // taken up again in a pass that brings at least one new update.
    if (working.isEmpty())
        return;
    // Read again after the initial write, so the incremental part uses the choices as they are
    // now.
    AccountOptions options;
    QString dir;
    copyOptions(options, dir);
    {
        // Updates of accounts that do not download their orders are dropped: switching the option on catches up
        // from the store through the initial write.
        QMutexLocker lock(&m_groupingLock);
        for (const QVariantMap &update : working) {
            const QString account = update.value(KEY_FUND_ACCOUNT).toString();
            if (options.value(account).bOrder)
                m_grouping[account].orders.append(update);
        }
    }
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        const QString &account = it.key();
        if (!it->bOrder)
            continue;
        QList<QVariantMap> updates;
        {
            QMutexLocker lock(&m_groupingLock);
            auto entry = m_grouping.find(account);
            if (entry == m_grouping.end() || entry->orders.isEmpty())
                continue;
            // A copy is taken so that the store queries and file writes below run without holding
            // m_groupingLock. The originals stay in the group until the account has been worked
            // through.
            updates = entry->orders;
        }
        // With an unusable type the updates are kept, not dropped, and the account is tried again
        // in a later pass.
        const int type = store->GetFundAccountType(account);
        if (!usableType(type)) {
            qWarning().noquote() << "FileDownloadService::updateOrder fundaccount:" << account
                                 << "fundaccount type: " << type << " is invalid!";
            continue;
        }
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            QMutexLocker lock(&m_groupingLock);
            // Unlike the other early exits this one empties the group: the name itself is what
            // rules the account out, so keeping its updates would only let the list grow.
            m_grouping[account].orders.clear();
            continue;
        }
        const bool credit = type == TSFundAccountType_CREDIT;
        const QString path = filePath(dir, credit ? FILE_MARGIN_ORDER : FILE_ORDER, account);
        qDebug().noquote() << Q_FUNC_INFO << "FilePath is" << path;
        AppendFile file;
        if (!file.open(path, (credit ? HEADER_MARGIN_ORDER : HEADER_ORDER).toUtf8())) {
            qDebug().noquote() << Q_FUNC_INFO << "fail to open file:" << path;
            continue;
        }
        qDebug().noquote() << "更新委托下载文件：" << path;
        int written = 0;
        bool failed = false;
        for (const QVariantMap &update : updates) {
            const QString fundAccount = update.value(KEY_FUND_ACCOUNT).toString();
            const QString entrustNo = update.value(KEY_ENTRUST_NO).toString();
            const int assetProp = update.value(KEY_ASSET_PROP).toInt();
            // The update is logged and given up; it does not set failed, so it is removed with the
            // rest of the batch. A missing assetProp reads as 0 through toInt and is handled as
            // ordinary.
            if (assetProp != 0 && assetProp != 7) {
                qCritical().noquote() << QStringLiteral("funaccount:%1 entrust no: %2 assetProp:%3 is incorrect in "
                                                        "updateOrder")
                                             .arg(fundAccount, entrustNo)
                                             .arg(assetProp);
                continue;
            }
            // A mismatch is only logged and the update is still processed. From here assetProp
            // decides which store query and line kind are used, while the account type has already
            // fixed the file and its extra column.
            if (assetProp != type) {
                qWarning().noquote() << QStringLiteral("funaccount:%1 entrust no: %2 assetProp:%3 accType:%4 is "
                                                       "incorrect in updateOrder")
                                            .arg(fundAccount, entrustNo)
                                            .arg(assetProp)
                                            .arg(type);
            }
            TSEntrustEntityField order {};
            // The update serves only as a key. The line is built from the record the store holds
            // now, so several queued updates of one order can all read the same latest state.
            const int found = assetProp == 7
                ? store->GetKalCreditOrderByOrderID(fundAccount, fundAccount, entrustNo, order)
                : store->GetKalOrderByOrderID(fundAccount, fundAccount, entrustNo, order);
            // An order the store does not return is not retried: the loop moves on and the update
            // is removed with the batch.
            if (found != 1) {
                qDebug().noquote() << Q_FUNC_INFO << "GetOrderByOrderID failed!";
                continue;
            }
            // One undo per order, so a failed write takes back that order alone and the lines
            // written earlier in the batch stay recorded.
            DownloadFileState::Undo undo;
            if (!m_state->checkEntrust(account, order, &undo))
                continue;
            const Line kind = assetProp == 7 ? Line::IncrementalCredit : Line::IncrementalOrdinary;
            if (!file.write(orderLine(order, account, kind, credit))) {
                m_state->rollback(undo);
                // Stopping here keeps the whole batch in the group, including updates whose lines
                // are already in the file. The next attempt runs them all again and depends on
                // checkEntrust to turn those away.
                failed = true;
                break;
            }
            ++written;
            {
                QMutexLocker lock(&m_countLock);
                m_newOrderCounts[account] += 1;
            }
            // Stamped per line and only after a successful write, so an account whose updates were
            // all refused keeps its former time.
            stampTime(account, Order);
            qDebug().noquote() << "更新数据：fundacc:" << account << " entrustno: " << entrustNo << " orderstatus: "
                               << (assetProp == 7 ? orderStatusToFileCode(order.ordStatus) : int(order.ordStatus));
        }
        if (!failed) {
            // Only the updates taken here are removed; ones grouped meanwhile stay for the next pass.
            QMutexLocker lock(&m_groupingLock);
            QList<QVariantMap> &kept = m_grouping[account].orders;
            // Removes from the front because new updates are appended at the back. If 3 were
            // copied and 2 arrived meanwhile, mid(3) leaves those 2; with no arrivals the list
            // becomes empty.
            kept = kept.mid(updates.size());
        }
        file.close();
        qDebug().noquote() << "关闭委托下载文件：" << path;
    }
    // Called once after all accounts here, whereas the initial pass calls it after each account it
    // has written.
    updateNumData();
}

// The counterpart of initEntrustOutput for deals, with the same order of open, read, filter, write
// and count. The added step is that each deal that passes the filter needs a store query for its
// order before its line can be built.
void FileDownloadService::initDealOutput()
{
    AccountOptions options;
    QString dir;
    copyOptions(options, dir);
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        const QString &account = it.key();
        if (!it->bExecution)
            continue;
        const int type = store->GetFundAccountType(account);
        if (!usableType(type))
            continue;
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            continue;
        }
        const bool credit = type == TSFundAccountType_CREDIT;
        AppendFile file;
        if (!file.open(filePath(dir, credit ? FILE_MARGIN_EXECUTION : FILE_EXECUTION, account),
                (credit ? HEADER_MARGIN_EXECUTION : HEADER_EXECUTION).toUtf8())) {
            qDebug().noquote() << Q_FUNC_INFO << "fail to open file:" << file.path();
            continue;
        }
        const QString tradeAccount = store->GetTradeAccountByFundAccount(account);
        QList<TSExecutionEntityField> deals;
        const int got = credit ? store->GetKalCreditDealsByAccount(tradeAccount, account, deals)
                               : store->GetKalDealsByAccount(tradeAccount, account, deals);
        if (got != 1) {
            qDebug().noquote() << "get initialized deals failed. iRet: " << got;
            continue;
        }
        QList<TSExecutionEntityField> passed;
        // Covers all deals of this account that the filter accepted, and is used only if their
        // common write fails.
        DownloadFileState::Undo undo;
        const int checked = m_state->filterDeals(account, deals, passed, &undo);
        if (checked != 1) {
            qDebug().noquote() << "check initialized deals status failed. iRet: " << checked;
            continue;
        }
        QByteArray lines;
        for (const TSExecutionEntityField &deal : passed) {
            // Zeroed anew for each deal, so no values of the previous deal's order can be carried
            // into this line.
            TSEntrustEntityField order {};
            const QString custId = RecordText::toLatin1String(deal.custId);
            if (credit)
                store->GetKalCreditOrderByOrderID(custId, custId, RecordText::toLatin1String(deal.entrustNo), order);
            else
                store->GetKalOrderByOrderID(custId, custId, RecordText::toLatin1String(deal.entrustNo), order);
            lines += dealLine(deal, order, account, Line::Initial, credit);
        }
        if (!file.write(lines)) {
            m_state->rollback(undo);
            continue;
        }
        {
            QMutexLocker lock(&m_countLock);
            m_newDealCounts[account] += passed.size();
        }
        stampTime(account, Execution);
        updateNumData();
    }
}

// Follows the same course as updateOrder, with its own reset flag, pending queue and list within
// the group, so a failed order write does not hold back the executions of that account. It makes
// no ensureResumeState call of its own.
void FileDownloadService::updateExecution()
{
    if (m_reset[Execution].exchange(false))
        initDealOutput();
    const QList<QVariantMap> working = take(m_pending[Execution]);
    if (working.isEmpty())
        return;
    AccountOptions options;
    QString dir;
    copyOptions(options, dir);
    {
        QMutexLocker lock(&m_groupingLock);
        for (const QVariantMap &update : working) {
            const QString account = update.value(KEY_FUND_ACCOUNT).toString();
            // Updates of an account whose executions are not being downloaded are left out here
            // and are not kept for later.
            if (options.value(account).bExecution)
                m_grouping[account].executions.append(update);
        }
    }
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        const QString &account = it.key();
        if (!it->bExecution)
            continue;
        QList<QVariantMap> updates;
        {
            QMutexLocker lock(&m_groupingLock);
            auto entry = m_grouping.find(account);
            if (entry == m_grouping.end() || entry->executions.isEmpty())
                continue;
            // Copied for the same reason as in updateOrder: take may be filling other queues, and
            // nobody should wait on this lock while files are written.
            updates = entry->executions;
        }
        const int type = store->GetFundAccountType(account);
        if (!usableType(type)) {
            qWarning().noquote() << "FileDownloadService::updateExecution fundaccount:" << account
                                 << "fundaccount type: " << type << " is invalid!";
            continue;
        }
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            QMutexLocker lock(&m_groupingLock);
            m_grouping[account].executions.clear();
            continue;
        }
        const bool credit = type == TSFundAccountType_CREDIT;
        const QString path = filePath(dir, credit ? FILE_MARGIN_EXECUTION : FILE_EXECUTION, account);
        qDebug().noquote() << Q_FUNC_INFO << "FilePath is" << path;
        AppendFile file;
        if (!file.open(path, (credit ? HEADER_MARGIN_EXECUTION : HEADER_EXECUTION).toUtf8())) {
            qDebug().noquote() << Q_FUNC_INFO << "fail to open file:" << path;
            continue;
        }
        bool failed = false;
        for (const QVariantMap &update : updates) {
            const QString fundAccount = update.value(KEY_FUND_ACCOUNT).toString();
            const QString dealNo = update.value(KEY_DEAL_NO).toString();
            const int assetProp = update.value(KEY_ASSET_PROP).toInt();
            if (assetProp != 0 && assetProp != 7) {
                qCritical().noquote() << QStringLiteral(
                    "funaccount:%1 deal no: %2 assetProp:%3 is incorrect in updateExecution")
                                             .arg(fundAccount, dealNo)
                                             .arg(assetProp);
                continue;
            }
            if (assetProp != type) {
                qWarning().noquote() << QStringLiteral(
                    "funaccount:%1 deal no: %2 assetProp:%3 accType:%4 is incorrect in updateExecution")
                                            .arg(fundAccount, dealNo)
                                            .arg(assetProp)
                                            .arg(type);
            }
            TSExecutionEntityField deal {};
            const int found = assetProp == 7
                ? store->GetKalCreditDealsByExcuteID(fundAccount, fundAccount, dealNo, deal)
                : store->GetKalDealsByExcuteID(fundAccount, fundAccount, dealNo, deal);
            if (found != 1) {
                qDebug().noquote() << Q_FUNC_INFO << "GetDealsByExcuteID failed!";
                continue;
            }
            DownloadFileState::Undo undo;
            // A refused deal skips the order query below as well, so the check is placed before
            // it.
            if (!m_state->checkDeal(account, deal, &undo))
                continue;
            // The deal names its order through entrustNo, and assetProp selects the credit or
            // ordinary query for it, just as it did for the deal itself.
            TSEntrustEntityField order {};
            if (assetProp == 7)
                store->GetKalCreditOrderByOrderID(
                    fundAccount, fundAccount, RecordText::toLatin1String(deal.entrustNo), order);
            else
                store->GetKalOrderByOrderID(
                    fundAccount, fundAccount, RecordText::toLatin1String(deal.entrustNo), order);
            const Line kind = assetProp == 7 ? Line::IncrementalCredit : Line::IncrementalOrdinary;
            if (!file.write(dealLine(deal, order, account, kind, credit))) {
                m_state->rollback(undo);
                // Leaves the batch in place for another attempt; checkDeal then has to recognise
                // the deals written before the failure.
                failed = true;
                break;
            }
            {
                QMutexLocker lock(&m_countLock);
                m_newDealCounts[account] += 1;
            }
            stampTime(account, Execution);
        }
        if (!failed) {
            QMutexLocker lock(&m_groupingLock);
            QList<QVariantMap> &kept = m_grouping[account].executions;
            // Deals that were refused, not found or of a wrong assetProp go away here too, since
            // only a failed write sets failed.
            kept = kept.mid(updates.size());
        }
    }
    updateNumData();
}

} // namespace filebasket
