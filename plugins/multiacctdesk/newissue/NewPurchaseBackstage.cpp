#include "NewPurchaseBackstage.h"

#include "MulAccountTradeSignalCenter.h"
#include "SignalCenter.h"

#include <AnswerFieldsQt.h>
#include <KalDataInit.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <SqliteInterface.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDateTime>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace multiacctdesk {

namespace {

template <std::size_t N> void fillMember(char (&member)[N], const QString &value, std::size_t bound)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()), std::min(bound, N - 1));
}

int truncInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::max(-2.0e9, std::min(2.0e9, std::trunc(value))));
}

QString marketName(int market)
{
    if (market == 101)
        return QStringLiteral("上交所");
    if (market == 102)
        return QStringLiteral("深交所");
    return QString();
}

QString accountTypeText(int type)
{
    if (type == 0)
        return QStringLiteral("普通账户");
    if (type == 7)
        return QStringLiteral("信用账户");
    return QString();
}

bool isStarCode(const QString &code)
{
    const QString prefix = code.left(3);
    return prefix == QLatin1String("688") || prefix == QLatin1String("689") || prefix == QLatin1String("785")
        || prefix == QLatin1String("787");
}

int marketOf(const QString &name)
{
    if (name == marketName(101))
        return 101;
    if (name == marketName(102))
        return 102;
    return -1;
}

// The quantity of the day's live or filled subscription order of the account for the code, or -1 if none.
int purchasedQuantity(const QString &fundAccount, int market, const QString &code)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const int accountType = int(store->GetFundAccountType(fundAccount));
    QList<TSEntrustEntityField> orders;
    if (accountType == 0)
        store->GetKalOrdersBySecurityCode(fundAccount, TSMarketCodeEnum(market), code, orders);
    else if (accountType == 7)
        store->GetKalCreditOrdersBySecurityCode(fundAccount, TSMarketCodeEnum(market), code, orders);
    for (const TSEntrustEntityField &order : orders) {
        const int status = int(order.ordStatus);
        if (status == 2 || status == 7 || status == 8 || status == 17)
            return truncInt(order.entrustQuantity);
    }
    return -1;
}

// Takes the row's 已经申购 from the day's orders; true when it changed.
bool readPurchased(StockInfo &row, int market)
{
    const int quantity = purchasedQuantity(row.fundAccount, market, row.securityCode);
    const bool purchased = quantity >= 0;
    const int purchasedQty = purchased ? quantity : 0;
    const bool changed = row.purchased != purchased || row.purchasedQty != purchasedQty;
    row.purchased = purchased;
    row.purchasedQty = purchasedQty;
    return changed;
}

void logReply(const char *what, const QVariantMap &data)
{
    qDebug("recv %s reply. fundAccount: %s return code: %s return info: %s msgevent type: %s", what,
        qUtf8Printable(data.value(KEY_FUND_ACCOUNT).toString()),
        qUtf8Printable(data.value(KEY_ERROR_CODE, data.value(KEY_RESULT_CODE)).toString()),
        qUtf8Printable(data.value(KEY_ERROR_MESSAGE).toString()), qUtf8Printable(data.value(KEY_MSG_TYPE).toString()));
}

} // namespace

NewPurchaseBackstage::NewPurchaseBackstage(int batchTimeoutMs)
    : m_thread(std::make_unique<QThread>())
    , m_batchTimeoutMs(batchTimeoutMs)
{
    m_thread->setObjectName(QStringLiteral("NewPurchaseBackstage"));
    m_ipoFundAccounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
    qRegisterMetaType<StockInfoMap>("QMap<QString,QList<StockInfo> >");
    qRegisterMetaType<FundQuotaMap>("QMap<QString,StockFundAccountInfo>");
    qRegisterMetaType<CheckedCodes>("QMap<QString,QList<QString> >");
    qRegisterMetaType<TSSecurityTypeEnum>("TSSecurityTypeEnum");

    SignalCenter *hub = SignalCenter::GetInstance();
    connect(hub, &SignalCenter::signalSendQueryNewShareQuota, this, &NewPurchaseBackstage::slotQueryAllFundsQuoto);
    connect(hub, &SignalCenter::signalOnQueryAllFundsQuoto, this, &NewPurchaseBackstage::slotOnQueryAllFundsQuoto);
    connect(hub, &SignalCenter::signalSendQueryAllStockInfo, this, &NewPurchaseBackstage::slotQueryAllStockInfo);
    connect(hub, &SignalCenter::signalOnQueryAllStockInfo, this, &NewPurchaseBackstage::slotOnQueryStockInfo);
    connect(hub, &SignalCenter::signalStartBackstageTimer, this, &NewPurchaseBackstage::slotStartTimer);
    connect(hub, &SignalCenter::signalStockSendNewSharePurchase, this, &NewPurchaseBackstage::slotSendStockNewPurchase);
    connect(hub, &SignalCenter::signalBondSendNewSharePurchase, this, &NewPurchaseBackstage::slotSendBondNewPurchase);
    connect(hub, &SignalCenter::signalResetBondFirstTime, this, &NewPurchaseBackstage::slotBondResetFirstTime);
    connect(hub, &SignalCenter::signalResetStockFirstTime, this, &NewPurchaseBackstage::slotStockResetFirstTime);
    connect(hub, &SignalCenter::signalStockCountChanged, this, &NewPurchaseBackstage::slotStockCountChanged);
    connect(hub, &SignalCenter::signalBondCountChanged, this, &NewPurchaseBackstage::slotBondCountChanged);
    connect(hub, &SignalCenter::signalOnNewSharePurchase, this, &NewPurchaseBackstage::slotOnNewSharePurchase);
    connect(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::sigFundAccountLogin, this,
        &NewPurchaseBackstage::slotFundAccountLogin);
    connect(KalDataInit::GetInstance(), &KalDataInit::dayReadFinished, this, &NewPurchaseBackstage::slotDayRead);

    moveToThread(m_thread.get());
    m_thread->start(QThread::InheritPriority);
}

NewPurchaseBackstage::~NewPurchaseBackstage()
{
    // The timers belong to the worker thread: they stop there, then the thread is quit and joined. Nothing of
    // this object runs after the join.
    if (m_thread->isRunning()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                delete m_timer;
                m_timer = nullptr;
                for (QTimer *timer : findChildren<QTimer *>())
                    timer->stop();
                m_batches.clear();
            },
            Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
    delete m_timer;
}

bool NewPurchaseBackstage::loggedIn(const QString &fundAccount) const
{
    return VexBusinessData::GetInstance()->GetFundAccountById(fundAccount).loginStatus;
}

template <typename Request>
void NewPurchaseBackstage::fillCommon(Request &request, const QString &fundAccount, QString &seq) const
{
    TSCommonRequestParamsField &common = request.requestParams;
    fillMember(common.custId, fundAccount, 15);
    fillMember(common.fundAccount, fundAccount, 63);
    TSLoginParamField user;
    std::memset(&user, 0, sizeof user);
    VexBizLogic::GetInstance()->getUserParam(user);
    fillMember(common.traderName, RecordText::toQString(user.UserName), 63);
    seq = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
    fillMember(common.clientSeqId, seq, 31);
    const int type = int(VexBusinessData::GetInstance()->GetFundAccountType(fundAccount));
    fillMember(common.assetProp,
        type == 0       ? QStringLiteral("0")
            : type == 7 ? QStringLiteral("7")
                        : QStringLiteral("999"),
        127);
}

void NewPurchaseBackstage::slotQueryAllFundsQuoto()
{
    for (const QString &fa : m_ipoFundAccounts) {
        if (!loggedIn(fa))
            continue;
        TSQueryNewSharesPurchaseQuotaField request;
        std::memset(&request, 0, sizeof request);
        QString seq;
        fillCommon(request, fa, seq);
        fillMember(request.custId, fa, 15);
        VexBizLogic::GetInstance()->sendNewSharesPurchaseQuotaReq(request);
    }
}

void NewPurchaseBackstage::slotQueryAllStockInfo(TSSecurityTypeEnum type)
{
    InfoRound &round = m_infoRounds[int(type)];
    // An account the round replaced was still to build anew, and no answer has come for it since that round went
    // out (a refresh, then at once a purchase summary's re-query): this round's answers build it anew in its place.
    QSet<QString> carried = round.rebuild;
    carried.subtract(round.answered);
    round = InfoRound();
    round.rebuild = carried;
    const bool known = int(type) == 2 || int(type) == 4;
    const bool afresh = known && firstTime(int(type));
    if (known)
        firstTime(int(type)) = false;
    for (const QString &fa : m_ipoFundAccounts) {
        if (!loggedIn(fa))
            continue;
        TSQueryNewSharesInfoField request;
        std::memset(&request, 0, sizeof request);
        QString seq;
        fillCommon(request, fa, seq);
        fillMember(request.cust_id, fa, 15);
        request.securityType = type;
        // Awaited before it is sent: its reply comes through this thread's queue, after this slot.
        round.awaited.insert(seq);
        round.lastSeq = std::max(round.lastSeq, seq.toULongLong());
        if (afresh)
            round.rebuild.insert(fa);
        VexBizLogic::GetInstance()->sendNewSharesInfoReq(request);
    }
}

void NewPurchaseBackstage::addPending(int kind)
{
    if (!m_pendingUpdates.contains(kind))
        m_pendingUpdates << kind;
}

void NewPurchaseBackstage::slotOnQueryAllFundsQuoto(QVariantMap data)
{
    if (data.value(KEY_MSG_TYPE).toString() != MSG_NEW_SHARES_QUOTA_REPLY)
        return;
    if (data.contains(KEY_ERROR_CODE) || data.contains(KEY_RESULT_CODE)) {
        logReply("NewSharesPurchaseQuota", data);
        return;
    }
    const QString fa = data.value(KEY_FUND_ACCOUNT).toString();
    const double quota = data.value(KEY_APP_QUOTA).toDouble();
    const int market = data.value(KEY_MARKET_CODE).toInt();
    const double starQuota = data.value(KEY_STAR_QUOTA).toDouble();
    StockFundAccountInfo info = m_mapFundAccountInfo.value(fa);
    const StockFundAccountInfo held = info;
    info.fundAccount = fa;
    if (market == 101) {
        info.shQuota = truncInt(quota);
        info.starQuota = truncInt(starQuota);
        reclamp(fa, held, info, marketName(101));
    } else if (market == 102) {
        info.szQuota = truncInt(quota);
        reclamp(fa, held, info, marketName(102));
    }
    m_mapFundAccountInfo.insert(fa, info);
    addPending(2);
}

// Only a quota that changed re-clamps its rows: the quota query after each purchase summary answers the same
// quotas, and the quantities the trader typed must survive it.
void NewPurchaseBackstage::reclamp(const QString &fundAccount, const StockFundAccountInfo &held,
    const StockFundAccountInfo &quota, const QString &name)
{
    const auto found = m_mapStockInfo.find(fundAccount);
    if (found == m_mapStockInfo.end())
        return;
    for (StockInfo &row : found.value()) {
        if (row.marketName != name)
            continue;
        int limit = 0;
        int before = 0;
        if (name == marketName(101)) {
            if (row.securityKind == QStringLiteral("普通股票")) {
                limit = quota.shQuota;
                before = held.shQuota;
            } else if (row.securityKind == QStringLiteral("科创板股票")) {
                limit = quota.starQuota;
                before = held.starQuota;
            } else {
                continue;
            }
        } else {
            limit = quota.szQuota;
            before = held.szQuota;
        }
        if (limit != before)
            row.purchaseQty = std::min(limit, row.maxVolume);
    }
    addPending(4);
}

void NewPurchaseBackstage::slotOnQueryStockInfo(QVariantMap data)
{
    const int type = data.value(KEY_SECURITY_TYPE).toInt();
    if (data.value(KEY_MSG_TYPE).toString() != MSG_NEW_SHARES_INFO_REPLY)
        return;
    const QString fa = data.value(KEY_FUND_ACCOUNT).toString();
    // A gateway may pad the id it echoes.
    const QString seq = AnswerFields::trimmedText(data.value(KEY_CLIENT_SEQ_ID).toString());
    auto round = m_infoRounds.begin();
    while (round != m_infoRounds.end() && !round->awaited.remove(seq))
        ++round;
    if (round == m_infoRounds.end()) {
        // Not of the newest round (an earlier query's late answer, or one sent elsewhere): its issues are in the
        // store for the round's own answers to read; it neither counts nor warns.
        // The ids rise with the time they are drawn: an answer to a query sent after the kind's round (a re-login's)
        // is newer than the round's own, and builds anew in its place what the round was to build anew.
        const auto kind = m_infoRounds.constFind(type);
        const bool newer = kind != m_infoRounds.cend() && seq.toULongLong() > kind->lastSeq;
        if (data.contains(KEY_ERROR_CODE) || data.contains(KEY_RESULT_CODE))
            logReply("NewSharesInfo", data);
        else
            takeIssues(fa, type, newer);
        return;
    }
    QStringList &errorTexts = round->errorTexts;
    if (data.contains(KEY_ERROR_CODE)) {
        logReply("NewSharesInfo", data);
        errorTexts << QStringLiteral("查询资金账户%1打新证券信息失败!失败原因：%2。")
                          .arg(fa, data.value(KEY_ERROR_MESSAGE).toString());
    } else if (data.contains(KEY_RESULT_CODE)) {
        logReply("NewSharesInfo", data);
        errorTexts << QStringLiteral("查询资金账户%1打新证券信息为空!").arg(fa);
    } else {
        takeIssues(fa, type, round.key() == type);
    }
    if (round->awaited.isEmpty() && !errorTexts.isEmpty()) {
        emit SignalCenter::GetInstance()->signalNspMessageBox(
            QVariantMap { { QStringLiteral("icon"), 2 }, { QStringLiteral("title"), QStringLiteral("警告") },
                { QStringLiteral("info"), errorTexts.join(QLatin1Char('\n')) }, { QStringLiteral("buttonType"), 1 } });
    }
}

bool &NewPurchaseBackstage::firstTime(int securityType)
{
    return securityType == 4 ? m_bondFirstTime : m_stockFirstTime;
}

// Whether an answer builds the account's list anew (every row not bought ticked again, the quantities from the
// quotas) or leaves it as the trader has it. Anew while nothing of the kind has been shown since the start or a
// refresh, and for the first answer at least as new as the round sent then: the round's own (also after an earlier
// query's late answer filled the list: the round's answer is the newer), or one to a query sent after it (a
// re-login's, when the round's answers were lost: the round's own, coming in late, then keeps what the trader did
// with the list). A list the page has not shown has nothing to keep: any answer fills it,
// whatever round or query it belongs to (the post-login queries after the page's own round was lost). Every other
// answer (a purchase summary's re-queries, a further re-login, a late answer) keeps the list, whatever became of
// an earlier round.
void NewPurchaseBackstage::takeIssues(const QString &fundAccount, int securityType, bool newestData)
{
    if (securityType != 2 && securityType != 4)
        return;
    bool afresh = firstTime(securityType);
    const auto round = m_infoRounds.find(securityType);
    if (round != m_infoRounds.end()) {
        round->answered.insert(fundAccount);
        if (newestData)
            afresh |= round->rebuild.remove(fundAccount);
    }
    const QMap<QString, QList<StockInfo>> &map = securityType == 4 ? m_mapBondInfo : m_mapStockInfo;
    const bool shown = m_shownLists.value(securityType).contains(fundAccount);
    // A list the page has not shown holds nothing to build anew, and goes out on the path that keeps the ticks of the
    // lists it shows: built anew, it would tick again every row of every account, the ones the trader unticked in
    // another account's list while this one's answer was out.
    if (afresh || !shown || map.value(fundAccount).isEmpty())
        buildLists(fundAccount, securityType, afresh && shown);
}

// The lists of the kind just went out. Until the kind's first round (sent once its page is built) there was no
// page to take them in.
void NewPurchaseBackstage::noteShown(int securityType)
{
    if (!m_infoRounds.contains(securityType))
        return;
    QSet<QString> &shown = m_shownLists[securityType];
    const QMap<QString, QList<StockInfo>> &map = securityType == 4 ? m_mapBondInfo : m_mapStockInfo;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value().isEmpty())
            shown.insert(it.key());
    }
}

// A list built anew goes out as new lists (the pages tick every row not bought); a list filled otherwise goes out on
// the path that keeps the ticks of the rows already shown.
void NewPurchaseBackstage::buildLists(const QString &fundAccount, int securityType, bool afresh)
{
    const bool bonds = securityType == 4;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const int accountType = int(store->GetFundAccountType(fundAccount));
    const QString typeText = accountTypeText(accountType);
    QList<TSNewSharesInfoField> issues;
    store->GetVexHrNewSharesInfo(fundAccount, TSSecurityTypeEnum(securityType), issues);
    const StockFundAccountInfo quota = m_mapFundAccountInfo.value(fundAccount);
    QList<StockInfo> rows;
    for (const TSNewSharesInfoField &issue : issues) {
        StockInfo row;
        row.fundAccount = fundAccount;
        row.securityCode = RecordText::toQString(issue.securityCode);
        row.securityName = RecordText::toQString(issue.securityName);
        row.issueDate = QString::number(issue.IssueDate);
        const int market = int(issue.marketCode);
        row.marketName = marketName(market);
        row.price = issue.Price;
        row.maxVolume = truncInt(issue.MaxVolume);
        row.minVolume = truncInt(issue.MinVolume);
        if (bonds) {
            row.purchaseQty = row.maxVolume;
            row.securityKind = QStringLiteral("债券");
        } else if (market == 101 && isStarCode(row.securityCode)) {
            row.purchaseQty = std::min(quota.starQuota, row.maxVolume);
            row.securityKind = QStringLiteral("科创板股票");
        } else if (market == 101) {
            row.purchaseQty = std::min(quota.shQuota, row.maxVolume);
            row.securityKind = QStringLiteral("普通股票");
        } else if (market == 102) {
            row.purchaseQty = std::min(quota.szQuota, row.maxVolume);
            row.securityKind = QStringLiteral("普通股票");
        }
        row.accountType = typeText;
        if (readPurchased(row, market) && row.purchased) {
            qInfo("account %s stockInfo %s has purchased record , quantity %d", qUtf8Printable(fundAccount),
                qUtf8Printable(row.securityCode), row.purchasedQty);
        }
        rows << row;
    }
    if (!rows.isEmpty())
        addPending(afresh ? (bonds ? 3 : 1) : (bonds ? 5 : 4));
    (bonds ? m_mapBondInfo : m_mapStockInfo).insert(fundAccount, rows);
}

void NewPurchaseBackstage::onTimeOut()
{
    const QList<int> kinds = m_pendingUpdates;
    SignalCenter *hub = SignalCenter::GetInstance();
    for (int kind : kinds) {
        if (kind == 1)
            emit hub->signalUpdateStockInfo(m_mapStockInfo);
        else if (kind == 2)
            emit hub->signalUpdateFundAccount(m_mapFundAccountInfo);
        else if (kind == 3)
            emit hub->signalUpdateBondInfo(m_mapBondInfo);
        else if (kind == 4)
            emit hub->signalUpdateStockCountRealInfo(m_mapStockInfo);
        else if (kind == 5)
            emit hub->signalUpdateBondCountRealInfo(m_mapBondInfo);
        if (kind == 1 || kind == 4)
            noteShown(2);
        else if (kind == 3 || kind == 5)
            noteShown(4);
    }
    m_pendingUpdates.clear();
}

void NewPurchaseBackstage::slotStartTimer()
{
    if (m_timer)
        return;
    m_timer = new QTimer();
    connect(m_timer, &QTimer::timeout, this, &NewPurchaseBackstage::onTimeOut);
    m_timer->start(100);
}

void NewPurchaseBackstage::slotStockResetFirstTime()
{
    m_stockFirstTime = true;
}

void NewPurchaseBackstage::slotBondResetFirstTime()
{
    m_bondFirstTime = true;
}

namespace {

void setCount(QMap<QString, QList<StockInfo>> &map, const QString &key, int count)
{
    const QStringList parts = key.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return;
    const auto found = map.find(parts.at(0));
    if (found == map.end())
        return;
    for (StockInfo &row : found.value()) {
        if (row.securityCode == parts.at(1)) {
            row.purchaseQty = count;
            return;
        }
    }
}

} // namespace

void NewPurchaseBackstage::slotStockCountChanged(QString key, int count)
{
    setCount(m_mapStockInfo, key, count);
}

void NewPurchaseBackstage::slotBondCountChanged(QString key, int count)
{
    setCount(m_mapBondInfo, key, count);
}

void NewPurchaseBackstage::slotSendStockNewPurchase(QMap<QString, QList<QString>> checked)
{
    sendPurchases(checked, m_mapStockInfo, 2);
}

void NewPurchaseBackstage::slotSendBondNewPurchase(QMap<QString, QList<QString>> checked)
{
    sendPurchases(checked, m_mapBondInfo, 4);
}

void NewPurchaseBackstage::sendPurchases(
    const QMap<QString, QList<QString>> &checked, QMap<QString, QList<StockInfo>> &rows, int type)
{
    Batch batch;
    batch.id = m_nextBatch++;
    batch.securityType = type;
    for (auto it = checked.begin(); it != checked.end(); ++it) {
        QList<QString> codes = it.value();
        for (const StockInfo &row : rows.value(it.key())) {
            if (codes.isEmpty())
                break;
            if (!codes.contains(row.securityCode))
                continue;
            codes.removeAll(row.securityCode);
            const QString refusal = refusalOf(row);
            if (refusal.isEmpty())
                sendOne(row, batch);
            else
                batch.notSent << QStringLiteral("%1 %2 %3").arg(row.fundAccount, row.securityCode, refusal);
        }
        codes.removeDuplicates();
        for (const QString &code : qAsConst(codes))
            batch.notSent << QStringLiteral("%1 %2 未找到该证券").arg(it.key(), code);
    }
    if (batch.sent == 0) {
        // Nothing went out: say so at once, with the reasons, instead of staying silent.
        if (!batch.notSent.isEmpty()) {
            emit SignalCenter::GetInstance()->signalHvMessageBox(
                QStringLiteral("申购成功数量：0；\n申购失败数量：0；\n未发送数量：%1（%2）。")
                    .arg(batch.notSent.size())
                    .arg(batch.notSent.join(QStringLiteral("、"))));
        }
        return;
    }
    const int id = batch.id;
    // A reply that never comes must not hold back this batch's summary (nor carry its counts into the next).
    batch.timeout = new QTimer(this);
    batch.timeout->setSingleShot(true);
    connect(batch.timeout, &QTimer::timeout, this, [this, id] { finishBatch(id, true); });
    batch.timeout->start(m_batchTimeoutMs);
    m_batches.insert(id, batch);
}

// Why a ticked row cannot be subscribed now, or empty if it can: the gateway would only refuse these. A
// quantity below the issue's minimum is left to the gateway, which knows its own units.
QString NewPurchaseBackstage::refusalOf(const StockInfo &row) const
{
    if (inFlight(row.fundAccount, row.securityCode))
        return QStringLiteral("申购已发送，尚未应答");
    if (row.purchased || purchasedQuantity(row.fundAccount, marketOf(row.marketName), row.securityCode) >= 0)
        return QStringLiteral("今日已申购");
    if (row.purchaseQty <= 0)
        return QStringLiteral("申购数量为0");
    return QString();
}

bool NewPurchaseBackstage::inFlight(const QString &fundAccount, const QString &securityCode) const
{
    const QString key = fundAccount + QLatin1Char(' ') + securityCode;
    for (const Batch &batch : m_batches) {
        for (const QString &pending : batch.pending) {
            if (pending == key)
                return true;
        }
    }
    return false;
}

void NewPurchaseBackstage::sendOne(const StockInfo &row, Batch &batch)
{
    TSNewSharesPurchaseField request;
    std::memset(&request, 0, sizeof request);
    QString seq;
    fillCommon(request, row.fundAccount, seq);
    const int market = marketOf(row.marketName);
    request.marketCode = TSMarketCodeEnum(market < 0 ? 0 : market);
    const QList<TSStockAccountField> stockAccounts
        = VexBusinessData::GetInstance()->GetStockAccounts(row.fundAccount, market);
    if (!stockAccounts.isEmpty())
        fillMember(request.requestParams.stockAcc, RecordText::toQString(stockAccounts.first().StockAccount), 63);
    fillMember(request.securityCode, row.securityCode, 15);
    request.entrustQuantity = uint64_t(row.purchaseQty);
    request.entrustPrice = row.price;
    fillMember(request.kalOrderNo, seq, 63);
    m_mapSeqIdToCode.insert(seq, Awaited { row.fundAccount, row.securityCode, batch.securityType, row.purchaseQty });
    batch.pending.insert(seq, row.fundAccount + QLatin1Char(' ') + row.securityCode);
    ++batch.sent;
    VexBizLogic::GetInstance()->sendNewSharesPurchaseReq(request);
}

// An accepted subscription: the row is bought for the rest of the day, before the order itself is pushed. The
// rows go out on the path that keeps the trader's ticks: a full refresh would tick every row not yet bought.
void NewPurchaseBackstage::markPurchased(const Awaited &sent)
{
    QMap<QString, QList<StockInfo>> &map = sent.securityType == 4 ? m_mapBondInfo : m_mapStockInfo;
    const auto found = map.find(sent.fundAccount);
    if (found == map.end())
        return;
    for (StockInfo &row : found.value()) {
        if (row.securityCode == sent.securityCode && !row.purchased) {
            row.purchased = true;
            row.purchasedQty = sent.quantity;
            addPending(sent.securityType == 4 ? 5 : 4);
        }
    }
}

void NewPurchaseBackstage::slotOnNewSharePurchase(QVariantMap data)
{
    const QString seq = data.value(KEY_CLIENT_SEQ_ID).toString();
    if (data.value(KEY_MSG_TYPE).toString() != MSG_NEW_SHARES_PURCHASE_REPLY)
        return;
    const auto found = m_mapSeqIdToCode.find(seq);
    if (found == m_mapSeqIdToCode.end())
        return;
    const Awaited sent = found.value();
    m_mapSeqIdToCode.erase(found);
    const bool failed = data.contains(KEY_ERROR_CODE);
    if (!failed)
        markPurchased(sent);
    if (failed) {
        logReply("NewSharesPurchase", data);
        const QString text = QStringLiteral("【一键打新】资金账户：%1 ，证券代码：%2，错误代码：%3, 失败原因：%4！")
                                 .arg(data.value(KEY_FUND_ACCOUNT).toString(), sent.securityCode,
                                     data.value(KEY_ERROR_CODE).toString(), data.value(KEY_ERROR_MESSAGE).toString());
        MsgDBSaveStru row;
        std::memset(&row, 0, sizeof row);
        fillMember(row.username, RecordText::toQString(VexBusinessData::GetInstance()->GetLoginAccount().UserName), 63);
        row.type = 19;
        row.time = QDateTime::currentSecsSinceEpoch();
        fillMember(row.remark, text, 511);
        SqliteInterface::GetInstance()->saveMsgData(row);
    }
    // Counted in the batch that is still waiting for this reply; a reply after its batch's time-out is stored
    // (above) but counts nowhere.
    for (auto it = m_batches.begin(); it != m_batches.end(); ++it) {
        if (it->pending.remove(seq) == 0)
            continue;
        if (failed)
            ++it->failures;
        else
            ++it->successes;
        if (it->pending.isEmpty())
            finishBatch(it->id, false);
        return;
    }
}

void NewPurchaseBackstage::finishBatch(int batchId, bool timedOut)
{
    const auto found = m_batches.find(batchId);
    if (found == m_batches.end())
        return;
    const Batch batch = found.value();
    m_batches.erase(found);
    batch.timeout->stop();
    batch.timeout->deleteLater();
    QString text = QStringLiteral("申购成功数量：%1；\n申购失败数量：%2").arg(batch.successes).arg(batch.failures);
    if (timedOut && !batch.pending.isEmpty()) {
        QStringList rows = batch.pending.values();
        text += QStringLiteral("；\n未收到应答数量：%1（%2）")
                    .arg(batch.pending.size())
                    .arg(rows.join(QStringLiteral("、")));
    }
    if (!batch.notSent.isEmpty())
        text += QStringLiteral("；\n未发送数量：%1（%2）")
                    .arg(batch.notSent.size())
                    .arg(batch.notSent.join(QStringLiteral("、")));
    text += batch.failures > 0 ? QStringLiteral("；\n失败报错请查看申购订单。") : QStringLiteral("。");
    SignalCenter *hub = SignalCenter::GetInstance();
    emit hub->signalHvMessageBox(text);
    emit hub->signalSendQueryNewShareQuota();
    emit hub->signalSendQueryAllStockInfo(TSSecurityTypeEnum(batch.securityType));
}

// After a login the day's orders are read again, the subscriptions among them, also one whose answer was lost on
// the way: the rows take 已经申购 from them as a refresh would, but go out on the path that keeps the trader's ticks
// and typed quantities.
void NewPurchaseBackstage::slotDayRead(QString fundAccount)
{
    for (const int type : { 2, 4 }) {
        QMap<QString, QList<StockInfo>> &map = type == 4 ? m_mapBondInfo : m_mapStockInfo;
        const auto found = map.find(fundAccount);
        if (found == map.end())
            continue;
        bool changed = false;
        for (StockInfo &row : found.value())
            changed |= readPurchased(row, marketOf(row.marketName));
        if (changed)
            addPending(type == 4 ? 5 : 4);
    }
}

void NewPurchaseBackstage::slotFundAccountLogin(QVariantMap data)
{
    if (data.value(KEY_ERROR_CODE).toInt() == 0)
        m_ipoFundAccounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
}

} // namespace multiacctdesk
