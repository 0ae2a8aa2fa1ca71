// The snapshot files of the download service (fund, position, contract, quota), the credit contract re-query and
// the algo status journal; all run on the service's worker thread.

#include "DownloadFormat.h"
#include "FileCodes.h"
#include "FileDownloadService.h"
#include "FileOrderVocabulary.h"

#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDebug>

namespace filebasket {

namespace {

// N is deduced from the member, so only real character arrays are accepted and a plain pointer
// does not compile.
template <std::size_t N> QByteArray field(const char (&member)[N])
{
    return csvField(RecordText::toLatin1String(member));
}

template <std::size_t N> void fill(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

// Widening to qint64 makes enum and small integer members print as decimal numbers, never as
// characters.
QByteArray num(qint64 value)
{
    return QByteArray::number(value);
}

// Builds one line of 29 columns. The literal zeros hold the places of columns that are not filled
// from the record, so dropping one would shift the values after it.
QByteArray contractLine(const QString &account, const TSContractInfoField &c)
{
    // The lookup key is code, dot, market number, with spaces removed: code 600000 on market 101
    // gives 600000.101.
    const QString key
        = QStringLiteral("%1.%2").arg(RecordText::toLatin1String(c.securityCode)).arg(int(c.marketCode)).remove(' ');
    // Zero-initialised, so if the lookup fills nothing in, the type stays 0 and the price column
    // shows 0.000.
    TSMdcSecurityInfoField security {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(key, security);
    double price = 0.0;
    const int securityType = security.SecurityType;
    // An opening quantity of 0 has no price; the line shows 0.000 instead of inf or nan.
    if (c.openingQty != 0.0 && (securityType == 2 || securityType == 3 || securityType == 4)) {
        // An amount of 10500 over a quantity of 1000 gives 10.500; for type 4 on market 101 the
        // result is divided by ten once more, giving 1.050.
        price = c.openingAmt / c.openingQty;
        if (securityType == 4 && c.marketCode == 101)
            price /= 10.0;
    }
    const QByteArray zero("0");
    const QByteArray a = csvField(account);
    QByteArrayList f;
    f << a << a << QByteArray::number(quint64(c.openingDate)) << field(c.openingSerialNum) << field(c.securityCode)
      << num(c.marketCode) << num(c.creditIdentification) << fixed3(c.openingAmt) << zero << fixed3(c.openingQty)
      << fixed3(price) << fixed3(c.repaidAmt) << fixed3(c.repaidQty) << QByteArray::number(quint64(c.expirationDate))
      << zero << zero << zero << zero << zero << fixed3(c.creditInterestProcess) << zero << zero << zero << zero
      << fixed3(c.creditInterestPaid) << zero << zero << zero << zero;
    return f.join(',') + '\n';
}

// Builds one journal line of 17 columns, with the account type last because it comes from the
// caller and not from the task record. The task name is converted with toQString, unlike the other
// text fields, which are read as Latin-1.
QByteArray algoRow(const TSAlgoTaskEntityField &t, int accountType)
{
    QByteArrayList f;
    // last_price and last_qty stay empty: the record has neither, and the header names both.
    f << num(t.algoTaskNo) << field(t.custId) << field(t.fundAccount) << field(t.strategyName)
      << csvField(RecordText::toQString(t.algoTaskName)) << num(t.taskStatus) << field(t.securityCode)
      << num(t.marketCode) << sideToFileCode(t.side).toLatin1() << orderTypeToFileCode(t.orderType).toLatin1()
      << fixed3(t.entrustQuantity) << fixed3(t.cumQty) << fixed3(t.leftQty) << QByteArray() << QByteArray()
      << fixed3(t.avgPrice) << num(accountType);
    return f.join(',') + '\n';
}

} // namespace

// Decides which accounts a snapshot pass rewrites. After a reset these are all accounts with the
// option on; otherwise only those named in pending updates. The updates merely tell which accounts
// changed, since the callers read the values from the store. The member pointer picks the option,
// so one routine serves fund, position, contract and quota.
QStringList FileDownloadService::snapshotSelection(Kind kind, Pending &pending, bool FundAccountOptionData::*flag)
{
    AccountOptions options;
    QString dir;
    QStringList selection;
    // The exchange reads and clears the flag in one step, so a reset raised while this pass runs
    // is kept for the next tick. Pending updates are left in their list here and are handled by
    // the next tick.
    if (m_reset[kind].exchange(false)) {
        copyOptions(options, dir);
        for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
            if ((*it).*flag)
                selection.append(it.key());
        }
        return selection;
    }
    const QList<QVariantMap> working = take(pending);
    if (working.isEmpty())
        return selection;
    copyOptions(options, dir);
    for (const QVariantMap &update : working) {
        const QString account = update.value(KEY_FUND_ACCOUNT).toString();
        // Several updates of one account collapse into one write: updates for B, A, B with the
        // option on give A, B after the sort.
        if (options.value(account).*flag && !selection.contains(account))
            selection.append(account);
    }
    // Sorting makes the write order independent of the order in which updates arrived.
    std::sort(selection.begin(), selection.end());
    return selection;
}

void FileDownloadService::onTimerFundPositionTimeout()
{
    updateFund();
    updatePosition();
}

// Reads each selected account's fund record from the store and writes one file for it, in the spot
// or the credit layout. A skipped account is not retried by itself: its updates are already taken,
// so it waits for a new update or a reset.
void FileDownloadService::updateFund()
{
    const QStringList accounts = snapshotSelection(Fund, m_pending[Fund], &FundAccountOptionData::bFund);
    if (accounts.isEmpty())
        return;
    const QString dir = downloadDir();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : accounts) {
        VexKalFund fund {};
        if (store->GetKalFundByFundAccount(account, 0, fund) != 1) {
            qDebug().noquote() << "GetFundByTradeAccount failed!";
            continue;
        }
        const int type = store->GetFundAccountType(account);
        // Only spot and credit accounts have a file layout here; the later branches rely on this
        // and treat whatever is not spot as credit.
        if (type != TSFundAccountType_SPOT && type != TSFundAccountType_CREDIT) {
            qDebug().noquote() << Q_FUNC_INFO << "fail to open file:" << QString();
            continue;
        }
        // The account becomes part of the file name, so this check must stay ahead of any path
        // building.
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            continue;
        }
        const QByteArray name = field(fund.fundAccount);
        QByteArray content;
        QString path;
        if (type == TSFundAccountType_SPOT) {
            path = filePath(dir, FILE_FUND, account);
            content = HEADER_FUND.toUtf8();
            QByteArrayList f;
            f << name << name << fixed3(fund.fundBalance) << fixed3(fund.available) << fixed3(fund.MarketValue)
              << fixed3(fund.TotalAssets);
            // The spot row ends with a comma, which leaves an empty seventh column after the six
            // values. The credit row below has no such trailing comma.
            content += f.join(',') + ",\n";
        } else {
            TSCreditBalanceInfoField c {};
            store->GetKalCreditFundByFundAccount(RecordText::toLatin1String(fund.fundAccount), c);
            path = filePath(dir, FILE_MARGIN_FUND, account);
            content = HEADER_MARGIN_FUND.toUtf8();
            QByteArrayList f;
            // Credit rows mix two records: balance and available amount come from the general fund
            // record, the other values from the credit balance. The eighth column is a constant
            // 0.000.
            f << name << name << fixed3(fund.fundBalance) << fixed3(fund.available) << fixed3(c.CreditTotalValue)
              << fixed3(c.totalAssets) << fixed3(c.CreditAvailable) << fixed3(0) << fixed3(c.GuaranteeRate)
              << fixed3(c.CreditFundDebt) << fixed3(c.FundLimit) << fixed3(c.CreditStockDebt) << fixed3(c.StockLimit)
              << fixed3(c.totalDebt) << fixed3(c.CreditInterestUnpay) << fixed3(c.CreditInterestProcess)
              << fixed3(c.CreditStockFrozen);
            content += f.join(',') + '\n';
        }
        // The update time is stamped only after a successful write, so the time signal does not
        // report a file that failed.
        if (writeSnapshot(path, content))
            stampTime(account, Fund);
    }
}

// Rewrites the whole position file of each selected account, one row per holding, so a holding
// that is gone from the store disappears from the file too.
void FileDownloadService::updatePosition()
{
    const QStringList accounts = snapshotSelection(Position, m_pending[Position], &FundAccountOptionData::bPosition);
    if (accounts.isEmpty())
        return;
    const QString dir = downloadDir();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : accounts) {
        const int type = store->GetFundAccountType(account);
        if (type != TSFundAccountType_SPOT && type != TSFundAccountType_CREDIT) {
            qWarning().noquote() << "FileDownloadService::updatePosition() fundAccount: " << account
                                 << " type invalid!";
            continue;
        }
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            continue;
        }
        QList<TSShareEntityField> shares;
        // Spot positions are looked up by trade account and fund account together, credit
        // positions by fund account alone.
        if (type == TSFundAccountType_SPOT)
            store->GetPositionByAccount(store->GetTradeAccountByFundAccount(account), account, shares);
        else
            store->GetKalShareByAccount(account, shares);
        QByteArray content = HEADER_POSITION.toUtf8();
        for (const TSShareEntityField &s : shares) {
            QByteArrayList f;
            // The fund account fills the first two columns. Quantities pass through roundedHalfUp
            // and are written as whole numbers, unlike the three-decimal amounts in the other
            // files.
            f << field(s.fundAccount) << field(s.fundAccount) << field(s.stockAcc) << field(s.securityCode)
              << num(s.marketCode) << num(roundedHalfUp(s.totalQuantity)) << num(roundedHalfUp(s.availableQuantity));
            content += f.join(',') + '\n';
        }
        const QString path
            = filePath(dir, type == TSFundAccountType_SPOT ? FILE_POSITION : FILE_MARGIN_POSITION, account);
        // An account without positions still gets a file holding only the header, which clears out
        // old rows, but its update time is not stamped.
        if (writeSnapshot(path, content) && !shares.isEmpty())
            stampTime(account, Position);
    }
}

void FileDownloadService::onTimerBanlanceContractTimeout()
{
    updateContract();
    updateQuota();
}

// Writes one contract file per selected account. There is no account type check, so the contract
// option alone decides which accounts get a file.
void FileDownloadService::updateContract()
{
    const QStringList accounts = snapshotSelection(Contract, m_pending[Contract], &FundAccountOptionData::bContract);
    if (accounts.isEmpty())
        return;
    const QString dir = downloadDir();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : accounts) {
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            continue;
        }
        const QString tradeAccount = store->GetTradeAccountByFundAccount(account);
        QList<TSContractInfoField> contracts;
        // Both lookups collect into the same list, so the two sets of contracts end up in one file
        // under one header.
        store->GetKalFContractInfosByAccount(tradeAccount, account, contracts);
        store->GetKalSContractInfosByAccount(tradeAccount, account, contracts);
        QByteArray content = HEADER_MARGIN_CONTRACT_INFO.toUtf8();
        for (const TSContractInfoField &contract : contracts)
            content += contractLine(account, contract);
        if (writeSnapshot(filePath(dir, FILE_MARGIN_CONTRACT_INFO, account), content) && !contracts.isEmpty())
            stampTime(account, Contract);
    }
}

// Works like updateContract, with the lending limits of the account as rows.
void FileDownloadService::updateQuota()
{
    const QStringList accounts = snapshotSelection(Quota, m_pending[Quota], &FundAccountOptionData::bQuota);
    if (accounts.isEmpty())
        return;
    const QString dir = downloadDir();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : accounts) {
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            continue;
        }
        QList<TSMarginSecuritiesLendingMinLimitInfoField> limits;
        store->GetKalCreditMarginLimitAmountsByAccount(store->GetTradeAccountByFundAccount(account), account, limits);
        QByteArray content = HEADER_MARGIN_QUOTA.toUtf8();
        const QByteArray a = csvField(account);
        for (const auto &limit : limits) {
            QByteArrayList f;
            // The limit volume is the only amount taken from the record; the last two columns are
            // constant zeros.
            f << a << a << field(limit.securityCode) << num(limit.marketCode) << fixed3(limit.volumn) << "0"
              << "0";
            content += f.join(',') + '\n';
        }
        // As with contracts, an empty result still writes the header but leaves the update time
        // alone.
        if (writeSnapshot(filePath(dir, FILE_MARGIN_QUOTA, account), content) && !limits.isEmpty())
            stampTime(account, Quota);
    }
}

// Goes through the order updates gathered since the last tick and asks for fresh contract and
// limit data for accounts that had margin orders. The list is emptied whether or not an update
// qualifies, so one whose order is not found in the store is dropped and not tried again.
void FileDownloadService::onTimerContractDetailTimeout()
{
    const QList<QVariantMap> working = take(m_pendingContractOrders);
    if (working.isEmpty())
        return;
    AccountOptions options;
    QString dir;
    copyOptions(options, dir);
    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList queries;
    for (const QVariantMap &update : working) {
        const QString assetProp = update.value(KEY_ASSET_PROP).toString();
        const QString account = update.value(KEY_FUND_ACCOUNT).toString();
        const QString entrustNo = update.value(KEY_ENTRUST_NO).toString();
        // Cheap tests on the update itself come first, so the store is only searched for orders
        // with asset property 7 in accounts whose contract option is on.
        if (assetProp != QLatin1String("7") || !options.value(account).bContract)
            continue;
        TSEntrustEntityField order {};
        // The side is taken from the stored order, not from the update, so an order the store
        // can't supply triggers no query.
        if (store->GetKalCreditOrderByOrderID(account, account, entrustNo, order) != 1)
            continue;
        switch (int(order.side)) {
        case 13:
        case 14:
        case 15:
        case 16:
        case 20:
        case 21:
            // One batch of queries per account and tick answers every margin order of it.
            if (!queries.contains(account))
                queries.append(account);
            break;
        default:
            break;
        }
    }
    // Sent after the loop, once per account: five matching orders of one account lead to a single
    // batch of three requests.
    for (const QString &account : queries)
        queryContractDetail(account);
}

// Sends three requests for the account: contracts with credit identification 1, contracts with 2,
// then the lending limits. It only sends; no reply is awaited here.
void FileDownloadService::queryContractDetail(const QString &fundAccount)
{
    VexBizLogic *logic = VexBizLogic::GetInstance();
    TSLoginParamField login {};
    logic->getUserParam(login);
    const QByteArray userName = RecordText::toByteArray(login.UserName);
    const QByteArray account = fundAccount.toUtf8();
    const QByteArray feature = logic->getClientFeatureCode().toUtf8();
    // Fills the parameters that both request types share. Customer id and fund account get the
    // same value, and the asset property is the 7 that the caller filters on.
    const auto fillCommon = [&](TSCommonRequestParamsField &p) {
        fill(p.custId, account);
        fill(p.clientFeatureCode, feature);
        fill(p.fundAccount, account);
        fill(p.traderName, userName);
        fill(p.assetProp, "7");
    };
    TSQueryCreditContractInfoField contract {};
    fillCommon(contract.requestParams);
    fill(contract.requestParams.clientSeqId, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()));
    contract.creditIdentification = TSCreditIdentificationEnum(1);
    logic->sendQueryCreditContractInfoReq(contract);
    // The struct is sent a second time with just two fields changed. It needs a new sequence id so
    // that the two contract requests carry different ones.
    fill(contract.requestParams.clientSeqId, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()));
    contract.creditIdentification = TSCreditIdentificationEnum(2);
    logic->sendQueryCreditContractInfoReq(contract);
    TSQueryMarginSecuritiesLendingMinLimitField limit {};
    fillCommon(limit.requestParams);
    limit.stockCreditType = TSStockCreditTypeEnum(2);
    logic->sendQueryMarginSecuritiesLendingMinLimitInfoReq(limit);
}

void FileDownloadService::onTimerAlgoStatusTimeout()
{
    updateAlgoStatus();
}

// Appends the candidates that pass the state filter to the day's journal, which is one file for
// all accounts and not one per account. Both the initial write and the incremental pass end here.
void FileDownloadService::writeAlgoRows(const QList<TSAlgoTaskEntityField> &candidates, const QString &dir)
{
    AppendFile file;
    // Opening comes before filtering, so a failed open leaves the remembered statuses untouched.
    // It also happens when there are no candidates.
    if (!file.open(dir + QLatin1Char('/') + FILE_ALGO_STATUS.arg(today()), HEADER_ALGO_STATUS.toUtf8())) {
        qDebug().noquote() << Q_FUNC_INFO << "fail to open file:" << file.path();
        return;
    }
    QList<TSAlgoTaskEntityField> passed;
    DownloadFileState::Undo undo;
    if (m_state->filterAlgoStatuses(candidates, passed, &undo) != 1)
        return;
    VexBusinessData *store = VexBusinessData::GetInstance();
    QByteArray rows;
    for (const TSAlgoTaskEntityField &task : passed)
        rows += algoRow(task, store->GetFundAccountType(RecordText::toLatin1String(task.fundAccount)));
    // The filter has already recorded the passed statuses as written. If the write fails, the undo
    // takes that back, so the same statuses can pass again later.
    if (!file.write(rows)) {
        m_state->rollback(undo);
        return;
    }
    // An account with several tasks is stamped once per task; the last stamp simply replaces the
    // earlier ones.
    for (const TSAlgoTaskEntityField &task : passed)
        stampTime(RecordText::toLatin1String(task.fundAccount), AlgoStatus);
}

// Collects the current tasks of all watched accounts after a reset. Tasks already in the journal
// may be among them; writeAlgoRows leaves it to the state filter which ones become rows.
void FileDownloadService::initAlgoStatusOutput()
{
    AccountOptions options;
    QString dir;
    copyOptions(options, dir);
    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSAlgoTaskEntityField> candidates;
    bool watched = false;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        if (!it->bAlgoStatus)
            continue;
        // Set before the type check, so one account with the option on is enough to open the
        // journal, even if no task is found.
        watched = true;
        const int type = store->GetFundAccountType(it.key());
        if (type != TSFundAccountType_SPOT && type != TSFundAccountType_CREDIT)
            continue;
        if (store->GetKalAlgTasksByAccount(store->GetTradeAccountByFundAccount(it.key()), it.key(), candidates) != 1)
            qDebug().noquote() << "get initialized algo status failed";
    }
    if (watched)
        writeAlgoRows(candidates, dir);
}

void FileDownloadService::updateAlgoStatus()
{
    {
        AccountOptions options;
        QString dir;
        copyOptions(options, dir);
        // Has to run before the reset flag is tested: on a new day or directory it raises that
        // flag, and the initial write then follows in this same tick.
        ensureResumeState(options, dir);
    }
    if (m_reset[AlgoStatus].exchange(false))
        initAlgoStatusOutput();
    const QList<QVariantMap> working = take(m_pending[AlgoStatus]);
    if (working.isEmpty())
        return;
    AccountOptions options;
    QString dir;
    // Copied again because the options may have changed while the initial write was running.
    copyOptions(options, dir);
    QList<QVariantMap> taken;
    {
        QMutexLocker lock(&m_groupingLock);
        for (const QVariantMap &update : working) {
            const QString account = update.value(KEY_FUND_ACCOUNT).toString();
            // Tasks of accounts not watched are dropped; watching them again writes their current state.
            if (options.value(account).bAlgoStatus)
                m_grouping[account].algos.append(update);
        }
        // Gathers the updates account by account. Only the algo list is cleared and the entry
        // stays, since it also holds the lists for orders and executions.
        for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
            if (!it->bAlgoStatus)
                continue;
            auto entry = m_grouping.find(it.key());
            if (entry == m_grouping.end())
                continue;
            taken += entry->algos;
            entry->algos.clear();
        }
    }
    bool watched = false;
    for (auto it = options.constBegin(); it != options.constEnd() && !watched; ++it)
        watched = it->bAlgoStatus;
    // With no account watched the journal is not opened, so no file appears for an unused option.
    if (!watched)
        return;
    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSAlgoTaskEntityField> candidates;
    for (const QVariantMap &update : taken) {
        const QString account = update.value(KEY_FUND_ACCOUNT).toString();
        const int type = store->GetFundAccountType(account);
        if (type != TSFundAccountType_SPOT && type != TSFundAccountType_CREDIT)
            continue;
        TSAlgoTaskEntityField task {};
        // Each update only names a task; the record is read from the store as it is now. Three
        // queued updates of one task therefore give three candidates with its current state, not
        // its three past states.
        if (store->GetKalAlgTaskByTaskNo(account, account, update.value(KEY_ALGO_TASK_NO).toString(), task) == 1)
            candidates.append(task);
    }
    writeAlgoRows(candidates, dir);
}

} // namespace filebasket
