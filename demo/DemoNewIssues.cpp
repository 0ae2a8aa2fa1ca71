// The demo market's new shares and bonds: today's issues, the subscription quotas of the demo user's accounts,
// subscriptions checked against them, and the allotment numbers and winning lots of earlier days.

#include "DemoMarket.h"
#include "DemoStateJson.h"

#include <QDate>

namespace demo {

namespace {

// Eight digits of fixed width, so comparing two such texts as strings orders them by calendar,
// which the range filters below rely on, and toInt() gives a usable date number.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyyMMdd"));
}

// The price comes in yuan and is kept in thousandths: 18.62 becomes 18620. It is rounded because
// 18.62 * 1000 may land just under the whole number in binary, and a plain cast would then lose
// one.
NewIssue issue(const char *code, const char *name, int market, int type, double price, qint64 max, qint64 min)
{
    NewIssue i;
    i.code = QString::fromLatin1(code);
    i.name = QString::fromUtf8(name);
    i.market = market;
    i.securityType = type;
    i.price = qRound64(price * 1000);
    i.maxVolume = max;
    i.minVolume = min;
    i.issueDate = day(0).toInt();
    return i;
}

struct Quotas
{
    qint64 sh;
    qint64 star;
    qint64 sz;
};

// Exact accounts are tried before the prefix, and any other text gets the last row, even an
// account that does not exist. Callers therefore look the account up first.
Quotas quotasOf(const QString &fundAccount)
{
    if (fundAccount == QLatin1String("10880001"))
        return { 5000, 1500, 3000 };
    if (fundAccount == QLatin1String("10880002"))
        return { 12000, 2000, 8000 };
    if (fundAccount.startsWith(QLatin1String("988")))
        return { 2000, 500, 1000 };
    return { 3000, 1000, 2000 };
}

} // namespace

// Market, type and code prefix must all fit: 787518 on 101 with type 2 is true, 732168 is false,
// and a bond (type 4) is false whatever its code. subscribe() picks the quota by this answer.
bool NewIssue::star() const
{
    if (market != 101 || securityType != 2)
        return false;
    const QString prefix = code.left(3);
    return prefix == QLatin1String("688") || prefix == QLatin1String("689") || prefix == QLatin1String("785")
        || prefix == QLatin1String("787");
}

QVector<NewIssue> DemoMarket::newIssues(int securityType) const
{
    static const QVector<NewIssue> shares { issue("732168", "华晟申购", 101, 2, 18.62, 14000, 1000),
        issue("787518", "芯联申购", 101, 2, 36.80, 5500, 500), issue("301589", "创维新材", 102, 2, 22.15, 9500, 500),
        issue("001389", "广合科技", 102, 2, 17.43, 12000, 500) };
    static const QVector<NewIssue> bonds { issue("783456", "恒通发债", 101, 4, 100.00, 1000, 1),
        issue("370789", "蓝天发债", 102, 4, 100.00, 10000, 10) };
    // A copy is taken, so the shared static lists stay as built. A type other than 2 or 4 gives an
    // empty list.
    QVector<NewIssue> out = securityType == 4 ? bonds : securityType == 2 ? shares : QVector<NewIssue>();
    const int today = day(0).toInt();
    // The static lists are built once and would keep the date of the first call, so each call
    // stamps its copy anew for a process that runs past midnight.
    for (NewIssue &i : out)
        i.issueDate = today;
    return out;
}

QVector<IpoQuota> DemoMarket::ipoQuotas(const QString &fundAccount) const
{
    const std::optional<Account> a = account(fundAccount);
    if (!a)
        return {};
    const Quotas q = quotasOf(fundAccount);
    // One row per market, Shanghai first. The last number is the STAR quota, which is 0 for
    // Shenzhen.
    return { { 101, a->shanghaiAccount, q.sh, q.star }, { 102, a->shenzhenAccount, q.sz, 0 } };
}

SubscribeResult DemoMarket::subscribe(
    const QString &fundAccount, const QString &code, int market, qint64 qty, const QString &kalOrderNo)
{
    SubscribeResult result;
    const std::optional<Account> a = account(fundAccount);
    if (!a) {
        result.errorText = QStringLiteral("资金账号不属于当前用户");
        return result;
    }
    // Set before the later checks, so those refusals carry the stock account too; only an unknown
    // fund account returns without it.
    result.stockAccount = market == 102 ? a->shenzhenAccount : a->shanghaiAccount;
    std::optional<NewIssue> found;
    for (int type : { 2, 4 }) {
        for (const NewIssue &i : newIssues(type)) {
            if (i.code == code && i.market == market)
                found = i;
        }
    }
    if (!found) {
        result.errorText = QStringLiteral("无此新股新债发行信息");
        return result;
    }
    // The order's record keeps the number: one it could not read back is refused here, as for orders.
    if (kalOrderNo.size() > statejson::kMaxText) {
        result.errorText = QStringLiteral("委托信息过长（每项至多%1个字符）").arg(statejson::kMaxText);
        return result;
    }
    const Quotas q = quotasOf(fundAccount);
    // A bond's quota is its own maximum, so the quota check further down never refuses one. For
    // shares the quota can be the tighter bound: account 10880001 asking 2000 of 787518 passes the
    // maximum of 5500 but not the STAR quota of 1500.
    const qint64 quota = found->securityType == 4 ? found->maxVolume
        : found->star()                           ? q.star
        : market == 101                           ? q.sh
                                                  : q.sz;
    const QString key = fundAccount + QLatin1Char('/') + code + QLatin1Char('.') + QString::number(market);
    // Held to the end, so that the duplicate check and the insert are one step and two calls for
    // the same key cannot both pass. The journal scope is declared after the lock and so ends
    // before the mutex is released.
    std::lock_guard<std::mutex> lock(m_mutex);
    const JournalScope journal { *this };
    if (m_subscriptions.contains(key))
        result.errorText = QStringLiteral("该证券今日已申购，不可重复申购");
    else if (qty <= 0 || qty < found->minVolume)
        result.errorText = QStringLiteral("申购数量低于申购下限%1").arg(found->minVolume);
    else if (qty > found->maxVolume)
        result.errorText = QStringLiteral("申购数量超过申购上限%1").arg(found->maxVolume);
    else if (qty > quota)
        result.errorText = QStringLiteral("申购数量超过可申购额度%1").arg(quota);
    if (!result.errorText.isEmpty())
        return result;
    result.accepted = true;
    // Numbers are drawn only once every check has passed, so a refused subscription uses none up.
    result.entrustNo = QString::number(m_nextEntrust++);
    m_subscriptions.insert(key, result.entrustNo);
    if (m_journal)
        m_touchedSubscriptions << key;
    Order o;
    o.entrustNo = result.entrustNo;
    o.fundAccount = fundAccount;
    o.assetProp = a->assetProp;
    o.stockAcc = result.stockAccount;
    o.code = code;
    o.market = market;
    o.side = wire::Subscribe;
    o.orderType = wire::Limit;
    // The caller gives no price: both price fields take the issue's own, already in thousandths.
    o.price = found->price;
    o.enteredPrice = found->price;
    o.qty = qty;
    o.status = wire::New;
    o.kalOrderNo = kalOrderNo;
    o.insertTime = timeOfDay();
    o.sequence = ++m_sequence;
    appendOrder(o);
    ++m_revision;
    return result;
}

// The rows move with today's date, so a query over recent days finds some whenever the demo runs.
// Both ends of the range count, and an unknown account gets an empty list.
QVector<Allotment> DemoMarket::allotments(const QString &fundAccount, const QString &from, const QString &to) const
{
    const std::optional<Account> a = account(fundAccount);
    if (!a)
        return {};
    // The last two digits set the accounts' numbers apart: 10880001 gives 1 and 100012037 in the
    // first row, 10880002 gives 2 and 100012074. Text that is no number gives 0.
    const int seed = fundAccount.right(2).toInt();
    const QVector<Allotment> all { { QStringLiteral("732066"), QStringLiteral("恒瑞申购"), 101, a->shanghaiAccount,
                                       day(-3), QString::number(100012000 + seed * 37), 10 },
        { QStringLiteral("301512"), QStringLiteral("智信精密"), 102, a->shenzhenAccount, day(-3),
            QString::number(200450000 + seed * 11), 19 },
        { QStringLiteral("787401"), QStringLiteral("联芸申购"), 101, a->shanghaiAccount, day(-6),
            QString::number(100233000 + seed * 5), 3 },
        { QStringLiteral("732055"), QStringLiteral("旧股申购"), 101, a->shanghaiAccount, day(-20),
            QString::number(100000100 + seed), 10 } };
    QVector<Allotment> out;
    for (const Allotment &x : all) {
        if (x.date >= from && x.date <= to)
            out << x;
    }
    return out;
}

QVector<WinningLot> DemoMarket::winningLots(const QString &fundAccount, const QString &from, const QString &to) const
{
    const std::optional<Account> a = account(fundAccount);
    if (!a)
        return {};
    QVector<WinningLot> all { { QStringLiteral("732066"), QStringLiteral("恒瑞申购"), 101, a->shanghaiAccount, day(-1),
        day(-1), 500, 23450 } };
    // This account alone gets a second lot, so the result has two rows for it and at most one for
    // the others, if yesterday lies in the range.
    if (fundAccount == QLatin1String("10880002"))
        all << WinningLot { QStringLiteral("301512"), QStringLiteral("智信精密"), 102, a->shenzhenAccount, day(-1),
            day(-1), 500, 41880 };
    QVector<WinningLot> out;
    for (const WinningLot &x : all) {
        if (x.date >= from && x.date <= to)
            out << x;
    }
    return out;
}

} // namespace demo
