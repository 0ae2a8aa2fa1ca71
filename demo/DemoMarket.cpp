#include "DemoMarket.h"

#include "DemoStateJson.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace demo {

namespace {

QString key(const QString &code, int market)
{
    return code + QLatin1Char('.') + QString::number(market);
}

QString orderKey(const QString &fundAccount, const QString &entrustNo)
{
    return fundAccount + QLatin1Char('/') + entrustNo;
}

qint64 roundedShare(qint64 amount, qint64 perTenThousand)
{
    return (amount * perTenThousand + 5000) / 10000;
}

// How each order type meets the book: how many levels it may take, at which price it works, and what
// becomes of a rest that the book could not fill.
struct TypeRule
{
    enum PriceFrom { Entered, OwnBest, CounterBest, Protective };
    enum Rest { RestAtPrice, RestAtLastFill, CancelRest, FillOrKill };
    int levels;
    PriceFrom price;
    Rest rest;
    int onlyMarket; // 0: both exchanges
};

std::optional<TypeRule> typeRule(int orderType)
{
    switch (orderType) {
    case wire::Limit:
        return TypeRule { 10, TypeRule::Entered, TypeRule::RestAtPrice, 0 };
    case wire::OwnBest:
        return TypeRule { 0, TypeRule::OwnBest, TypeRule::RestAtPrice, 0 };
    case wire::CounterBest:
    case wire::MarketThenLimit:
        return TypeRule { 1, TypeRule::CounterBest, TypeRule::RestAtPrice, 0 };
    case wire::ShBest5ThenLimit:
        return TypeRule { 5, TypeRule::Protective, TypeRule::RestAtLastFill, 101 };
    case wire::Best5Cancel:
        return TypeRule { 5, TypeRule::Protective, TypeRule::CancelRest, 0 };
    case wire::Market:
        return TypeRule { 10, TypeRule::Protective, TypeRule::CancelRest, 0 };
    case wire::SzRestCancel:
        return TypeRule { 10, TypeRule::Protective, TypeRule::CancelRest, 102 };
    case wire::SzFillOrKill:
        return TypeRule { 10, TypeRule::Protective, TypeRule::FillOrKill, 102 };
    default:
        return std::nullopt;
    }
}

// Whether an order spends cash. Lending in the repo spends cash like a buy, yet meets the book as a seller of
// money: it takes the bids, the highest rates first.
bool isBuy(const SecurityDef &def, int side)
{
    return side == wire::Buy || side == wire::MarginBuy || side == wire::BuyToReturn
        || (def.kind == SecurityKind::Repo && (side == wire::Sell || side == wire::AntiRepo));
}

bool takesAsks(int side)
{
    return side == wire::Buy || side == wire::MarginBuy || side == wire::BuyToReturn;
}

bool isCreditSide(int side)
{
    return side == wire::ShortSell || side == wire::MarginBuy || side == wire::SellToRepay || side == wire::BuyToReturn;
}

bool isDirectSide(int side)
{
    return side == wire::CollateralOut || side == wire::ReturnShares || side == wire::RepayCash
        || side == wire::CollateralIn;
}

// value * part / whole without overflowing on the way.
qint64 share(qint64 value, qint64 part, qint64 whole)
{
    return qint64(static_cast<__int128>(value) * part / whole);
}

QString yuan(qint64 thousandths)
{
    return QString::number(double(thousandths) / 1000.0, 'f', 2);
}

// An account whose fast counter keeps a Shanghai and a Shenzhen part pays a fill from, or is paid into, the part of
// the security's exchange.
void moveExchangePart(Account &account, int market, qint64 amount)
{
    if (account.partitionType == 2 && market == 101)
        account.shanghaiPart += amount;
}

} // namespace

bool Order::isFinal() const
{
    return status == wire::Filled || status == wire::Canceled || status == wire::PartFilledPartCanceled
        || status == wire::Rejected;
}

qint64 Order::leftQty() const
{
    return isFinal() ? 0 : qty - cumQty;
}

DemoMarket::DemoMarket()
    : DemoMarket(Options {})
{
}

DemoMarket::DemoMarket(const Options &options)
    : m_options(options)
    , m_defs(demoSecurities())
    , m_rng(options.seed)
{
    m_quotes.resize(m_defs.size());
    m_resting.resize(m_defs.size());
    for (int i = 0; i < m_defs.size(); ++i) {
        Quote &q = m_quotes[i];
        q.last = q.open = q.high = q.low = m_defs[i].prevClose;
        rebuildBook(i);
    }
    setUpAccounts();
}

void DemoMarket::setUpAccounts()
{
    struct Holding
    {
        const char *code;
        int market;
        qint64 qty;
        double costPrice;
    };
    struct Setup
    {
        const char *account;
        const char *name;
        const char *assetProp;
        int counterType;
        int partitionType;
        const char *shanghai;
        const char *shenzhen;
        qint64 cashYuan;
        qint64 centralYuan;
        QVector<Holding> holdings;
        const char *related = "";
    };
    const QVector<Setup> setups {
        { "10880001", "普通账户一", "0", 6, 1, "A100000001", "0100000001", 1000000, 200000,
            { { "600519", 101, 100, 1580.00 }, { "000001", 102, 5000, 11.20 }, { "510300", 101, 20000, 3.700 },
                { "019740", 101, 200, 100.800 } } },
        { "10880002", "普通账户二", "0", 5, 2, "A100000002", "0100000002", 500000, 100000,
            { { "300750", 102, 300, 210.00 }, { "688981", 101, 1000, 48.50 }, { "600036", 101, 3000, 33.10 } } },
        { "10880003", "普通账户三", "0", 6, 1, "A100000003", "0100000003", 300000, 50000,
            { { "204001", 101, 1000, 100.00 }, { "600036", 101, 1000, 32.80 } } },
        { "10880004", "普通账户四", "0", 6, 1, "A100000004", "0100000004", 150000, 20000,
            { { "000001", 102, 2000, 11.05 } } },
        { "98800003", "信用账户", "7", 7, 1, "E100000003", "0600000003", 800000, 50000,
            { { "601318", 101, 2000, 47.30 }, { "002594", 102, 200, 230.00 } }, "10880002" },
        { "98800004", "信用账户二", "7", 7, 1, "E100000004", "0600000004", 600000, 50000,
            { { "600036", 101, 1000, 32.80 }, { "000001", 102, 3000, 10.90 } }, "10880001" },
    };
    for (const Setup &s : setups) {
        Account a;
        a.fundAccount = QString::fromLatin1(s.account);
        a.name = QString::fromUtf8(s.name);
        a.assetProp = QString::fromLatin1(s.assetProp);
        a.counterType = s.counterType;
        a.shanghaiAccount = QString::fromLatin1(s.shanghai);
        a.shenzhenAccount = QString::fromLatin1(s.shenzhen);
        a.balance = s.cashYuan * 1000;
        a.partitionType = s.partitionType;
        a.shanghaiPart = a.balance * 3 / 5;
        a.central = s.centralYuan * 1000;
        a.relatedAccount = QString::fromLatin1(s.related);
        if (a.isCredit()) {
            a.fundLimit = 2000000 * 1000;
            a.stockLimit = 1000000 * 1000;
        }
        a.banks = { { QStringLiteral("0102"), QStringLiteral("工商银行"),
                        QStringLiteral("6222020000") + a.fundAccount.right(6) },
            { QStringLiteral("0105"), QStringLiteral("建设银行"),
                QStringLiteral("6217000000") + a.fundAccount.right(6) } };
        for (const Holding &h : s.holdings) {
            const int index = indexOf(QString::fromLatin1(h.code), h.market);
            if (index < 0)
                continue;
            Position p;
            p.fundAccount = a.fundAccount;
            p.assetProp = a.assetProp;
            p.code = m_defs[index].code;
            p.name = m_defs[index].name;
            p.market = h.market;
            p.stockAcc = h.market == 101 ? a.shanghaiAccount : a.shenzhenAccount;
            p.total = p.available = p.initial = h.qty;
            p.cost = qRound64(h.costPrice * 1000) * h.qty;
            a.positions.insert(key(p.code, p.market), p);
        }
        m_accounts.insert(a.fundAccount, a);
    }
    for (const Account &a : std::as_const(m_accounts)) {
        if (a.isCredit() && m_accounts.contains(a.relatedAccount))
            m_accounts[a.relatedAccount].relatedAccount = a.fundAccount;
    }
}

int DemoMarket::indexOf(const QString &code, int market) const
{
    for (int i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].code == code && m_defs[i].market == market)
            return i;
    }
    return -1;
}

QStringList DemoMarket::accountIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accounts.keys();
}

std::optional<Account> DemoMarket::account(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.constFind(fundAccount);
    if (it == m_accounts.constEnd())
        return std::nullopt;
    return *it;
}

QVector<Order> DemoMarket::orders(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<Order> out;
    for (const Order &o : m_orders) {
        if (o.fundAccount == fundAccount)
            out << o;
    }
    return out;
}

QVector<Execution> DemoMarket::executions(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<Execution> out;
    for (const Execution &e : m_executions) {
        if (e.fundAccount == fundAccount)
            out << e;
    }
    return out;
}

std::optional<Order> DemoMarket::order(const QString &fundAccount, const QString &entrustNo) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_orderIndex.constFind(orderKey(fundAccount, entrustNo));
    if (it == m_orderIndex.constEnd())
        return std::nullopt;
    return m_orders[*it];
}

Quote DemoMarket::quote(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < m_quotes.size() ? m_quotes[index] : Quote {};
}

QVector<Quote> DemoMarket::quotes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_quotes;
}

qint64 DemoMarket::commission(const SecurityDef &def, qint64 amount)
{
    return def.kind == SecurityKind::Repo ? 0 : roundedShare(amount, 3);
}

qint64 DemoMarket::stampDuty(const SecurityDef &def, int side, qint64 amount)
{
    const bool sale = side == wire::Sell || side == wire::ShortSell || side == wire::SellToRepay;
    return def.kind == SecurityKind::Stock && sale ? roundedShare(amount, 5) : 0;
}

qint64 DemoMarket::amountOf(const SecurityDef &def, qint64 price, qint64 qty)
{
    return def.kind == SecurityKind::Repo ? qty * 100000 : price * qty;
}

int DemoMarket::timeOfDay()
{
    const QTime t = QTime::currentTime();
    return ((t.hour() * 100 + t.minute()) * 100 + t.second()) * 1000 + t.msec();
}

// ---- Book and walk ---------------------------------------------------------------------------------------

void DemoMarket::rebuildBook(int index)
{
    const SecurityDef &def = m_defs[index];
    Quote &q = m_quotes[index];
    const qint64 up = def.upLimit();
    const qint64 down = def.downLimit();
    std::uniform_int_distribution<int> lots(1, 30);
    for (int i = 0; i < 10; ++i) {
        const qint64 bid = q.last - i * def.step;
        const qint64 ask = q.last + (i + 1) * def.step;
        const qint64 bidQty = m_options.levelQty > 0 ? m_options.levelQty : def.lot * lots(m_rng);
        const qint64 askQty = m_options.levelQty > 0 ? m_options.levelQty : def.lot * lots(m_rng);
        q.bids[i] = bid >= down ? Level { bid, bidQty } : Level {};
        q.asks[i] = ask <= up ? Level { ask, askQty } : Level {};
    }
}

void DemoMarket::walk(int index)
{
    const SecurityDef &def = m_defs[index];
    Quote &q = m_quotes[index];
    std::normal_distribution<double> noise(0.0, 1.0);
    // Pulled back towards the previous close, so that a long session stays mostly inside the limits.
    const double pull = double(def.prevClose - q.last) * 0.002;
    const double move = double(q.last) * m_options.volatility * noise(m_rng) + pull;
    const qint64 steps = qint64(std::llround(move / double(def.step)));
    const qint64 before = q.last;
    q.last = std::clamp(q.last + steps * def.step, def.downLimit(), def.upLimit());
    std::uniform_int_distribution<int> lots(1, 10);
    q.tickQty = def.lot * lots(m_rng);
    q.tickSide = q.last > before ? 1 : q.last < before ? 2 : (m_rng() & 1) + 1;
}

Changes DemoMarket::step()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Changes changes;
    for (int i = 0; i < m_defs.size(); ++i) {
        walk(i);
        Quote &q = m_quotes[i];
        q.high = std::max(q.high, q.last);
        q.low = std::min(q.low, q.last);
        q.volume += q.tickQty;
        q.turnover += amountOf(m_defs[i], q.last, q.tickQty);
        ++q.trades;
        ++q.tickSeq;
        rebuildBook(i);
        matchResting(i, changes);
    }
    return changes;
}

Changes DemoMarket::moveTo(int index, qint64 last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Changes changes;
    if (index < 0 || index >= m_defs.size())
        return changes;
    const SecurityDef &def = m_defs[index];
    Quote &q = m_quotes[index];
    q.last = std::clamp(last - (last % def.step), def.downLimit(), def.upLimit());
    q.high = std::max(q.high, q.last);
    q.low = std::min(q.low, q.last);
    rebuildBook(index);
    matchResting(index, changes);
    return changes;
}

// ---- Orders ----------------------------------------------------------------------------------------------

QString DemoMarket::rejectReason(const OrderRequest &r, int index, const Account &account, qint64 *workingPrice) const
{
    if (index < 0)
        return QStringLiteral("证券代码不存在：%1").arg(r.code);
    const SecurityDef &def = m_defs[index];
    const std::optional<TypeRule> rule = typeRule(r.orderType);
    if (!rule)
        return QStringLiteral("不支持的委托类型：%1").arg(r.orderType);
    if (rule->onlyMarket != 0 && rule->onlyMarket != def.market)
        return QStringLiteral("该市场不支持此委托类型");
    const bool repo = def.kind == SecurityKind::Repo;
    if (repo && r.side != wire::Sell && r.side != wire::AntiRepo)
        return QStringLiteral("个人投资者只能融券回购（出借资金）");
    const bool credit = isCreditSide(r.side);
    if (!repo && r.side != wire::Buy && r.side != wire::Sell && !credit)
        return QStringLiteral("演示柜台不支持该交易方向");
    if (credit && !account.isCredit())
        return QStringLiteral("普通账户不能进行信用交易");
    if (credit && !creditSubjects().contains(index))
        return QStringLiteral("%1不是融资融券标的").arg(def.code);
    if (r.qty <= 0)
        return QStringLiteral("委托数量必须大于零");
    if (r.qty > 10000000)
        return QStringLiteral("单笔委托数量超过上限");
    const bool buy = isBuy(def, r.side);
    const Position *held = nullptr;
    const auto found = account.positions.constFind(key(def.code, def.market));
    if (found != account.positions.constEnd())
        held = &*found;
    // A sale may end with an odd lot only when it sells the whole available quantity.
    const bool wholeRest = !buy && r.side != wire::ShortSell && held && r.qty == held->available;
    if (r.qty % def.lot != 0 && !wholeRest)
        return QStringLiteral("委托数量必须为%1的整数倍").arg(def.lot);

    const Quote &q = m_quotes[index];
    const bool bidder = takesAsks(r.side);
    qint64 price = r.price;
    switch (rule->price) {
    case TypeRule::Entered:
        if (price <= 0 || price % def.step != 0)
            return QStringLiteral("委托价格不是最小价格变动单位的整数倍");
        if (price > def.upLimit() || price < def.downLimit())
            return QStringLiteral("委托价格超出涨跌停范围（%1 - %2）").arg(yuan(def.downLimit()), yuan(def.upLimit()));
        break;
    case TypeRule::OwnBest:
        price = bidder ? q.bids[0].price : q.asks[0].price;
        break;
    case TypeRule::CounterBest:
        price = bidder ? q.asks[0].price : q.bids[0].price;
        break;
    case TypeRule::Protective:
        price = bidder ? def.upLimit() : def.downLimit();
        break;
    }
    if (price <= 0)
        return QStringLiteral("无可用报价，委托无法成交");
    *workingPrice = price;

    if (r.side == wire::MarginBuy) {
        const qint64 amount = amountOf(def, price, r.qty);
        const qint64 need = amount + commission(def, amount);
        const qint64 quota = account.fundLimit - account.financingDebt() - account.creditFrozen;
        if (need > quota)
            return QStringLiteral("融资额度不足，需要%1元，可用%2元").arg(yuan(need), yuan(quota));
    } else if (r.side == wire::ShortSell) {
        qint64 lent = 0;
        for (const Contract &c : account.contracts) {
            if (c.kind == 2 && c.code == def.code && c.market == def.market)
                lent += c.qtyLeft();
        }
        if (lent + r.qty > kLendingLimit)
            return QStringLiteral("融券可用数量不足，委托%1，可融%2").arg(r.qty).arg(kLendingLimit - lent);
    } else if (buy) {
        const qint64 amount = amountOf(def, price, r.qty);
        const qint64 need = amount + commission(def, amount);
        if (need > account.available())
            return QStringLiteral("可用资金不足，需要%1元，可用%2元").arg(yuan(need), yuan(account.available()));
    } else if (!held || held->available < r.qty) {
        return QStringLiteral("可用股份不足，委托%1，可卖%2").arg(r.qty).arg(held ? held->available : 0);
    }
    return QString();
}

PlaceResult DemoMarket::placeOrder(const OrderRequest &r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    PlaceResult result;
    Order &o = result.order;
    o.entrustNo = QString::number(m_nextEntrust++);
    o.fundAccount = r.fundAccount;
    o.code = r.code;
    o.market = r.market;
    o.side = r.side;
    o.orderType = r.orderType;
    o.enteredPrice = r.price;
    o.price = r.price;
    o.qty = r.qty;
    o.kalOrderNo = r.kalOrderNo;
    o.clientSeqId = r.clientSeqId;
    o.remark = r.remark;
    o.orderSource = r.orderSource;
    o.businessType = r.businessType;
    o.algoTaskNo = r.algoTaskNo;
    o.insertTime = timeOfDay();
    o.sequence = ++m_sequence;
    ++m_revision;

    const auto accountIt = m_accounts.find(r.fundAccount);
    if (accountIt == m_accounts.end()) {
        o.status = wire::Rejected;
        result.errorText = QStringLiteral("资金账号不存在：%1").arg(r.fundAccount);
        return result;
    }
    Account &account = *accountIt;
    o.assetProp = account.assetProp;
    o.stockAcc = r.market == 101 ? account.shanghaiAccount : account.shenzhenAccount;
    if (isDirectSide(r.side)) {
        placeDirect(o, account, result);
        return result;
    }
    const int index = indexOf(r.code, r.market);
    qint64 working = 0;
    result.errorText = rejectReason(r, index, account, &working);
    if (!result.errorText.isEmpty()) {
        o.status = wire::Rejected;
        return result;
    }
    const SecurityDef &def = m_defs[index];
    const TypeRule rule = *typeRule(r.orderType);
    o.price = working;
    result.accepted = true;

    // Freeze what the order may spend or sell.
    if (isBuy(def, o.side)) {
        const qint64 amount = amountOf(def, o.price, o.qty);
        o.frozen = amount + commission(def, amount);
        // A margin buy holds part of the financing limit, not cash.
        (o.side == wire::MarginBuy ? account.creditFrozen : account.frozen) += o.frozen;
        pushAccount(account, result.changes);
    } else if (o.side == wire::ShortSell) {
        pushAccount(account, result.changes);
    } else {
        Position &p = account.positions[key(def.code, def.market)];
        p.available -= o.qty;
        pushPosition(p, result.changes);
    }
    m_orders.append(o);
    const int at = m_orders.size() - 1;
    m_orderIndex.insert(orderKey(o.fundAccount, o.entrustNo), at);
    Order &stored = m_orders[at];
    Changes fills;
    stored.status = wire::New;
    Change accepted;
    accepted.order = stored;
    result.changes.prepend(accepted);

    if (rule.rest == TypeRule::FillOrKill && fillableQty(stored, rule.levels) < stored.qty) {
        finishRest(stored, wire::Canceled, fills);
    } else {
        match(stored, rule.levels, fills);
        if (!stored.isFinal()) {
            if (rule.rest == TypeRule::CancelRest || (rule.rest == TypeRule::RestAtLastFill && stored.cumQty == 0)) {
                finishRest(stored, stored.cumQty > 0 ? wire::PartFilledPartCanceled : wire::Canceled, fills);
            } else {
                if (rule.rest == TypeRule::RestAtLastFill)
                    stored.price = m_executions.last().price;
                m_resting[index].append(at);
            }
        }
    }
    result.changes += fills;
    result.order = stored;
    result.order.status = wire::New;
    result.order.cumQty = 0;
    result.order.cumAmount = 0;
    return result;
}

CancelResult DemoMarket::cancelOrder(const QString &fundAccount, const QString &entrustNo)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CancelResult result;
    const auto it = m_orderIndex.constFind(orderKey(fundAccount, entrustNo));
    if (it == m_orderIndex.constEnd()) {
        result.errorText = QStringLiteral("委托不存在：%1").arg(entrustNo);
        return result;
    }
    Order &o = m_orders[*it];
    if (o.isFinal()) {
        result.errorText = QStringLiteral("委托已是最终状态，不能撤单");
        result.order = o;
        return result;
    }
    result.accepted = true;
    result.cancelNo = QString::number(m_nextCancel++);
    ++m_revision;
    finishRest(o, o.cumQty > 0 ? wire::PartFilledPartCanceled : wire::Canceled, result.changes);
    result.order = o;
    return result;
}

qint64 DemoMarket::fillableQty(const Order &o, int levels) const
{
    const int index = indexOf(o.code, o.market);
    const Quote &q = m_quotes[index];
    const bool buy = takesAsks(o.side);
    qint64 total = 0;
    for (int i = 0; i < levels; ++i) {
        const Level &l = buy ? q.asks[i] : q.bids[i];
        if (l.price == 0 || (buy ? l.price > o.price : l.price < o.price))
            break;
        total += l.qty;
    }
    return total;
}

qint64 DemoMarket::match(Order &o, int levels, Changes &changes)
{
    const int index = indexOf(o.code, o.market);
    Quote &q = m_quotes[index];
    const bool buy = takesAsks(o.side);
    qint64 filled = 0;
    for (int i = 0; i < levels && o.leftQty() > 0; ++i) {
        Level &l = buy ? q.asks[i] : q.bids[i];
        if (l.price == 0 || (buy ? l.price > o.price : l.price < o.price))
            break;
        const qint64 qty = std::min(o.leftQty(), l.qty);
        if (qty <= 0)
            continue;
        l.qty -= qty;
        fill(o, l.price, qty, changes);
        filled += qty;
    }
    return filled;
}

void DemoMarket::fill(Order &o, qint64 price, qint64 qty, Changes &changes)
{
    const int index = indexOf(o.code, o.market);
    const SecurityDef &def = m_defs[index];
    Account &account = m_accounts[o.fundAccount];
    const qint64 leftBefore = o.leftQty();
    const qint64 amount = amountOf(def, price, qty);
    const qint64 fee = commission(def, amount) + stampDuty(def, o.side, amount);

    Execution e;
    e.dealNo = QString::number(m_nextDeal++);
    e.entrustNo = o.entrustNo;
    e.fundAccount = o.fundAccount;
    e.stockAcc = o.stockAcc;
    e.code = o.code;
    e.kalOrderNo = o.kalOrderNo;
    e.market = o.market;
    e.side = o.side;
    e.price = price;
    e.qty = qty;
    e.amount = amount;
    e.time = timeOfDay();
    e.sequence = ++m_sequence;
    m_executions.append(e);
    ++m_revision;

    o.cumQty += qty;
    o.cumAmount += amount;
    o.sequence = ++m_sequence; // re-queries from a paging position find the order again
    o.status = o.cumQty >= o.qty ? wire::Filled : wire::PartialFilled;

    if (isBuy(def, o.side)) {
        // The frozen cash goes in proportion to the quantity; the last fill takes what is left of it.
        const qint64 release = qty >= leftBefore ? o.frozen : share(o.frozen, qty, leftBefore);
        o.frozen -= release;
        qint64 toPosition = qty;
        if (o.side == wire::MarginBuy) {
            account.creditFrozen -= release;
            openContract(account, o, amount + fee, qty, fee);
        } else {
            account.frozen -= release;
            account.balance -= amount + fee;
            moveExchangePart(account, def.market, -(amount + fee));
            if (o.side == wire::BuyToReturn)
                toPosition -= returnShares(account, def.code, def.market, qty);
        }
        if (def.kind != SecurityKind::Repo && toPosition > 0) {
            Position &p = account.positions[key(def.code, def.market)];
            if (p.code.isEmpty()) {
                p.fundAccount = account.fundAccount;
                p.assetProp = account.assetProp;
                p.code = def.code;
                p.name = def.name;
                p.market = def.market;
                p.stockAcc = o.stockAcc;
            }
            p.total += toPosition;
            if (def.sameDaySale)
                p.available += toPosition;
            p.cost += toPosition == qty ? amount + fee : share(amount + fee, toPosition, qty);
        }
    } else if (o.side == wire::ShortSell) {
        account.balance += amount - fee;
        openContract(account, o, amount, qty, fee);
    } else {
        Position &p = account.positions[key(def.code, def.market)];
        p.cost -= p.total > 0 ? share(p.cost, qty, p.total) : 0;
        p.total -= qty;
        qint64 proceeds = amount - fee;
        if (o.side == wire::SellToRepay)
            proceeds -= repayFinancing(account, proceeds);
        account.balance += proceeds;
        moveExchangePart(account, def.market, proceeds);
    }

    Change filled;
    filled.kind = Change::Filled;
    filled.execution = e;
    changes << filled;
    Change order;
    order.order = o;
    changes << order;
    pushAccount(account, changes);
    if (def.kind != SecurityKind::Repo && account.positions.contains(key(def.code, def.market)))
        pushPosition(account.positions[key(def.code, def.market)], changes);
    if (o.isFinal())
        m_resting[index].removeAll(m_orderIndex.value(orderKey(o.fundAccount, o.entrustNo)));
}

void DemoMarket::finishRest(Order &o, int status, Changes &changes)
{
    const int index = indexOf(o.code, o.market);
    const SecurityDef &def = m_defs[index];
    Account &account = m_accounts[o.fundAccount];
    const qint64 rest = o.leftQty();
    o.status = status;
    o.cancelTime = timeOfDay();
    o.sequence = ++m_sequence;
    m_resting[index].removeAll(m_orderIndex.value(orderKey(o.fundAccount, o.entrustNo)));
    Change order;
    order.order = o;
    changes << order;
    if (isBuy(def, o.side)) {
        (o.side == wire::MarginBuy ? account.creditFrozen : account.frozen) -= o.frozen;
        o.frozen = 0;
        pushAccount(account, changes);
    } else if (o.side == wire::ShortSell) {
        pushAccount(account, changes);
    } else {
        Position &p = account.positions[key(def.code, def.market)];
        p.available += rest;
        pushPosition(p, changes);
    }
}

void DemoMarket::matchResting(int index, Changes &changes)
{
    // A copy: fills take finished orders off the list while it is walked.
    const QVector<int> resting = m_resting[index];
    for (int at : resting) {
        Order &o = m_orders[at];
        if (!o.isFinal())
            match(o, 10, changes);
    }
}

void DemoMarket::pushAccount(const Account &account, Changes &changes) const
{
    Change c;
    c.kind = Change::FundChanged;
    c.account = account;
    c.account.positions.clear();
    changes << c;
}

void DemoMarket::pushPosition(const Position &position, Changes &changes) const
{
    Change c;
    c.kind = Change::PositionChanged;
    c.position = position;
    changes << c;
}

// ---- Figures and kept state ------------------------------------------------------------------------------

std::optional<DemoMarket::Assets> DemoMarket::assets(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.constFind(fundAccount);
    if (it == m_accounts.constEnd())
        return std::nullopt;
    Assets a;
    for (const Position &p : it->positions) {
        const int index = indexOf(p.code, p.market);
        if (index >= 0)
            a.marketValue += p.total * m_quotes[index].last;
    }
    a.cash = it->balance;
    a.total = a.marketValue + a.cash;
    return a;
}

quint64 DemoMarket::revision() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_revision;
}

namespace {

const int kStateVersion = 1;

using statejson::num;
using statejson::Reader;

} // namespace

QByteArray DemoMarket::saveState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QJsonArray accounts;
    for (const Account &a : m_accounts) {
        QJsonArray positions;
        for (const Position &p : a.positions) {
            positions.append(
                QJsonObject { { QStringLiteral("code"), p.code }, { QStringLiteral("market"), num(p.market) },
                    { QStringLiteral("total"), num(p.total) }, { QStringLiteral("available"), num(p.available) },
                    { QStringLiteral("initial"), num(p.initial) }, { QStringLiteral("cost"), num(p.cost) } });
        }
        QJsonObject account { { QStringLiteral("fundAccount"), a.fundAccount },
            { QStringLiteral("balance"), num(a.balance) }, { QStringLiteral("frozen"), num(a.frozen) },
            { QStringLiteral("central"), num(a.central) }, { QStringLiteral("shanghaiPart"), num(a.shanghaiPart) },
            { QStringLiteral("positions"), positions } };
        if (a.isCredit()) {
            // A credit account's debts outlive the day, like its holdings bought with them.
            QJsonArray contracts;
            for (const Contract &c : a.contracts) {
                contracts.append(QJsonObject { { QStringLiteral("serial"), c.serial },
                    { QStringLiteral("code"), c.code }, { QStringLiteral("market"), num(c.market) },
                    { QStringLiteral("kind"), num(c.kind) }, { QStringLiteral("openingAmount"), num(c.openingAmount) },
                    { QStringLiteral("openingQty"), num(c.openingQty) },
                    { QStringLiteral("repaidAmount"), num(c.repaidAmount) },
                    { QStringLiteral("repaidQty"), num(c.repaidQty) },
                    { QStringLiteral("commission"), num(c.commission) },
                    { QStringLiteral("openingDate"), num(c.openingDate) } });
            }
            account.insert(QStringLiteral("contracts"), contracts);
            account.insert(QStringLiteral("creditFrozen"), num(a.creditFrozen));
        }
        accounts.append(account);
    }
    QJsonArray orders;
    for (const Order &o : m_orders) {
        orders.append(QJsonObject { { QStringLiteral("entrustNo"), o.entrustNo },
            { QStringLiteral("fundAccount"), o.fundAccount }, { QStringLiteral("code"), o.code },
            { QStringLiteral("market"), num(o.market) }, { QStringLiteral("side"), num(o.side) },
            { QStringLiteral("orderType"), num(o.orderType) }, { QStringLiteral("price"), num(o.price) },
            { QStringLiteral("enteredPrice"), num(o.enteredPrice) }, { QStringLiteral("qty"), num(o.qty) },
            { QStringLiteral("cumQty"), num(o.cumQty) }, { QStringLiteral("cumAmount"), num(o.cumAmount) },
            { QStringLiteral("frozen"), num(o.frozen) }, { QStringLiteral("status"), num(o.status) },
            { QStringLiteral("kalOrderNo"), o.kalOrderNo }, { QStringLiteral("clientSeqId"), o.clientSeqId },
            { QStringLiteral("remark"), o.remark }, { QStringLiteral("orderSource"), num(o.orderSource) },
            { QStringLiteral("businessType"), num(o.businessType) },
            { QStringLiteral("algoTaskNo"), num(o.algoTaskNo) }, { QStringLiteral("insertTime"), num(o.insertTime) },
            { QStringLiteral("cancelTime"), num(o.cancelTime) }, { QStringLiteral("sequence"), num(o.sequence) } });
    }
    QJsonArray executions;
    for (const Execution &e : m_executions) {
        executions.append(
            QJsonObject { { QStringLiteral("dealNo"), e.dealNo }, { QStringLiteral("entrustNo"), e.entrustNo },
                { QStringLiteral("fundAccount"), e.fundAccount }, { QStringLiteral("price"), num(e.price) },
                { QStringLiteral("qty"), num(e.qty) }, { QStringLiteral("amount"), num(e.amount) },
                { QStringLiteral("time"), num(e.time) }, { QStringLiteral("sequence"), num(e.sequence) } });
    }
    const QJsonObject root { { QStringLiteral("version"), kStateVersion },
        { QStringLiteral("day"), QDate::currentDate().toString(Qt::ISODate) },
        { QStringLiteral("nextEntrust"), num(m_nextEntrust) }, { QStringLiteral("nextDeal"), num(m_nextDeal) },
        { QStringLiteral("nextCancel"), num(m_nextCancel) }, { QStringLiteral("sequence"), num(m_sequence) },
        { QStringLiteral("accounts"), accounts }, { QStringLiteral("orders"), orders },
        { QStringLiteral("executions"), executions }, { QStringLiteral("algoTasks"), saveAlgoTasks() },
        { QStringLiteral("nextAlgoTask"), num(m_nextAlgoTask) } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool DemoMarket::restoreState(const QByteArray &json, QString *error, QStringList *refused)
{
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("not a JSON object (%1)").arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("version")).toInt() != kStateVersion) {
        *error = QStringLiteral("unknown state version");
        return false;
    }
    bool ok = true;
    const Reader top { root, ok };
    const bool sameDay = top.text("day") == QDate::currentDate().toString(Qt::ISODate);

    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QString, Account> accounts = m_accounts;
    // Holdings start from the kept ones alone: a sold-out position must not come back from the set-up.
    for (Account &a : accounts)
        a.positions.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject ao = v.toObject();
        const Reader r { ao, ok };
        const auto it = accounts.find(r.text("fundAccount"));
        if (it == accounts.end()) {
            ok = false;
            break;
        }
        it->balance = r.num("balance", std::numeric_limits<qint64>::min());
        it->frozen = sameDay ? r.num("frozen") : 0;
        // States written before the counters were kept have neither figure: the set-up's stay.
        if (ao.contains(QStringLiteral("central")))
            it->central = r.num("central");
        if (ao.contains(QStringLiteral("shanghaiPart")))
            it->shanghaiPart = r.num("shanghaiPart");
        for (const QJsonValue &pv : ao.value(QStringLiteral("positions")).toArray()) {
            const QJsonObject po = pv.toObject();
            const Reader pr { po, ok };
            const int index = indexOf(pr.text("code"), pr.integer("market"));
            if (index < 0) {
                ok = false;
                break;
            }
            Position p;
            p.fundAccount = it->fundAccount;
            p.assetProp = it->assetProp;
            p.code = m_defs[index].code;
            p.name = m_defs[index].name;
            p.market = m_defs[index].market;
            p.stockAcc = p.market == 101 ? it->shanghaiAccount : it->shenzhenAccount;
            p.total = pr.num("total");
            p.available = sameDay ? pr.num("available") : p.total;
            p.initial = sameDay ? pr.num("initial") : p.total;
            p.cost = pr.num("cost", std::numeric_limits<qint64>::min());
            if (p.available > p.total)
                ok = false;
            it->positions.insert(key(p.code, p.market), p);
        }
        // States written before the contracts were kept have none: the set-up's (none) stay.
        if (ao.contains(QStringLiteral("contracts"))) {
            it->contracts.clear();
            for (const QJsonValue &cv : ao.value(QStringLiteral("contracts")).toArray()) {
                const QJsonObject co = cv.toObject();
                const Reader cr { co, ok };
                Contract c;
                c.serial = cr.text("serial");
                c.code = cr.text("code");
                c.market = cr.integer("market");
                c.kind = cr.integer("kind");
                c.openingAmount = cr.num("openingAmount");
                c.openingQty = cr.num("openingQty");
                c.repaidAmount = cr.num("repaidAmount");
                c.repaidQty = cr.num("repaidQty");
                c.commission = cr.num("commission");
                c.openingDate = cr.integer("openingDate");
                if (!it->isCredit() || indexOf(c.code, c.market) < 0 || (c.kind != 1 && c.kind != 2)
                    || c.repaidAmount > c.openingAmount || c.repaidQty > c.openingQty)
                    ok = false;
                it->contracts.append(c);
            }
        }
        // What working margin buys hold of the financing limit: only the day's orders still work.
        it->creditFrozen = sameDay && ao.contains(QStringLiteral("creditFrozen")) ? r.num("creditFrozen") : 0;
    }

    QVector<Order> orders;
    QHash<QString, int> orderIndex;
    QVector<QVector<int>> resting(m_defs.size());
    QVector<Execution> executions;
    if (sameDay) {
        for (const QJsonValue &v : root.value(QStringLiteral("orders")).toArray()) {
            const QJsonObject oo = v.toObject();
            const Reader r { oo, ok };
            Order o;
            o.entrustNo = r.text("entrustNo");
            o.fundAccount = r.text("fundAccount");
            o.code = r.text("code");
            o.market = r.integer("market");
            o.side = r.integer("side");
            o.orderType = r.integer("orderType");
            o.price = r.num("price");
            o.enteredPrice = r.num("enteredPrice");
            o.qty = r.num("qty");
            o.cumQty = r.num("cumQty");
            o.cumAmount = r.num("cumAmount");
            o.frozen = r.num("frozen");
            o.status = r.integer("status");
            o.kalOrderNo = r.text("kalOrderNo");
            o.clientSeqId = r.text("clientSeqId");
            o.remark = r.text("remark");
            o.orderSource = r.integer("orderSource");
            o.businessType = r.integer("businessType");
            // States written before the algo tasks were kept have no task numbers on their orders.
            o.algoTaskNo = oo.contains(QStringLiteral("algoTaskNo")) ? r.num("algoTaskNo") : 0;
            o.insertTime = r.integer("insertTime");
            o.cancelTime = r.integer("cancelTime");
            o.sequence = r.num("sequence");
            const int index = indexOf(o.code, o.market);
            const auto account = accounts.constFind(o.fundAccount);
            if (!ok || index < 0 || account == accounts.constEnd() || o.cumQty > o.qty
                || orderIndex.contains(orderKey(o.fundAccount, o.entrustNo))) {
                ok = false;
                break;
            }
            o.assetProp = account->assetProp;
            o.stockAcc = o.market == 101 ? account->shanghaiAccount : account->shenzhenAccount;
            orders.append(o);
            orderIndex.insert(orderKey(o.fundAccount, o.entrustNo), orders.size() - 1);
            if (!o.isFinal() && o.status != wire::Rejected)
                resting[index].append(orders.size() - 1);
        }
        for (const QJsonValue &v : root.value(QStringLiteral("executions")).toArray()) {
            const QJsonObject eo = v.toObject();
            const Reader r { eo, ok };
            Execution e;
            e.dealNo = r.text("dealNo");
            e.entrustNo = r.text("entrustNo");
            e.fundAccount = r.text("fundAccount");
            e.price = r.num("price");
            e.qty = r.num("qty");
            e.amount = r.num("amount");
            e.time = r.integer("time");
            e.sequence = r.num("sequence");
            const auto at = orderIndex.constFind(orderKey(e.fundAccount, e.entrustNo));
            if (!ok || at == orderIndex.constEnd()) {
                ok = false;
                break;
            }
            const Order &o = orders[*at];
            e.stockAcc = o.stockAcc;
            e.code = o.code;
            e.kalOrderNo = o.kalOrderNo;
            e.market = o.market;
            e.side = o.side;
            executions.append(e);
        }
    }
    const qint64 nextEntrust = top.num("nextEntrust", 1);
    const qint64 nextDeal = top.num("nextDeal", 1);
    const qint64 nextCancel = top.num("nextCancel", 1);
    const qint64 sequence = top.num("sequence");
    const qint64 nextAlgoTask = root.contains(QStringLiteral("nextAlgoTask")) ? top.num("nextAlgoTask", 1) : 0;
    if (!ok) {
        *error = QStringLiteral("a record is missing, out of range or unknown");
        return false;
    }
    // Algo tasks work on the day's orders: with those of an earlier day they end too. A task record that cannot
    // be taken is left out alone; its child orders stay as they are, to be cancelled by hand.
    QStringList refusedTasks;
    const QVector<AlgoTask> algoTasks = sameDay
        ? readAlgoTasks(root.value(QStringLiteral("algoTasks")), accounts, orders, &refusedTasks)
        : QVector<AlgoTask>();
    m_accounts = accounts;
    m_orders = orders;
    m_orderIndex = orderIndex;
    m_resting = resting;
    m_executions = executions;
    m_nextEntrust = std::max(m_nextEntrust, nextEntrust);
    m_nextDeal = std::max(m_nextDeal, nextDeal);
    m_nextCancel = std::max(m_nextCancel, nextCancel);
    m_sequence = std::max(m_sequence, sequence);
    m_algoTasks = algoTasks;
    m_nextAlgoTask = std::max<qint64>(m_nextAlgoTask, nextAlgoTask);
    for (const AlgoTask &t : algoTasks)
        m_nextAlgoTask = std::max<qint64>(m_nextAlgoTask, qint64(t.taskNo) + 1);
    ++m_revision;
    if (refused)
        *refused = refusedTasks;
    return true;
}

} // namespace demo
