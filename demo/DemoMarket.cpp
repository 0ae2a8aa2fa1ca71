/*
 * Simulates an exchange and a brokerage counter in memory: prices walk at random, and orders are
 * checked, frozen for, matched against a ten-level book and booked to accounts. placeOrder()
 * passes an order through rejectReason(), match() and fill(); a rest waits in m_resting until
 * step() or moveTo() rebuilds the book and matchResting() tries it again. Money and prices are
 * whole thousandths of a yuan, and one index from indexOf() selects a security in m_defs, m_quotes
 * and m_resting alike. Methods such as placeOrder() and step() take m_mutex, while helpers such as
 * fill() expect it held. Changes are marked as they happen; restoreState() replays them from
 * journal lines over a saved state.
 */
#include "DemoMarket.h"

#include "DemoJournal.h"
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

// Gives "600519.101" for code 600519 in market 101. The market belongs to the key because a code
// alone does not identify a security; positions are filed under this form, and subscriptions carry
// it after their account.
QString key(const QString &code, int market)
{
    return code + QLatin1Char('.') + QString::number(market);
}

// Key of m_orderIndex and of the touched orders. Lookups need the account as well as the number,
// so an order cannot be found or cancelled under another account's name.
QString orderKey(const QString &fundAccount, const QString &entrustNo)
{
    return fundAccount + QLatin1Char('/') + entrustNo;
}

// Rounds half up for amounts that are not negative: 1,000,000 at 3 per ten thousand gives
// (3,000,000 + 5,000) / 10,000 = 300, which is 0.30 yuan.
qint64 roundedShare(qint64 amount, qint64 perTenThousand)
{
    return (amount * perTenThousand + 5000) / 10000;
}

// How each order type meets the book: how many levels it may take, at which price it works, and what
// becomes of a rest that the book could not fill.
struct TypeRule
{
    // Where rejectReason() takes the working price from: the request, the first level of the
    // order's own side, the first level of the opposite side, or the day's limit in the order's
    // direction.
    enum PriceFrom { Entered, OwnBest, CounterBest, Protective };
    // What placeOrder() does with an unfilled quantity: leave it at the working price, leave it at
    // the price of the last fill, cancel it, or refuse any fill unless the whole order can be
    // filled at once.
    enum Rest { RestAtPrice, RestAtLastFill, CancelRest, FillOrKill };
    // Counts for the first match only. Once an order rests, matchResting() lets it reach ten
    // levels whatever its type. The value may not exceed ten, the levels rebuildBook() fills.
    int levels;
    PriceFrom price;
    Rest rest;
    int onlyMarket; // 0: both exchanges
};

// An empty result means the type is not supported. rejectReason() turns it into a refusal, so
// placeOrder() may dereference the result for an order that passed.
std::optional<TypeRule> typeRule(int orderType)
{
    switch (orderType) {
    case wire::Limit:
        return TypeRule { 10, TypeRule::Entered, TypeRule::RestAtPrice, 0 };
    case wire::OwnBest:
        // With 0 levels the first match takes nothing: the order joins its own side's best price
        // and can be filled only after a later book reaches it.
        return TypeRule { 0, TypeRule::OwnBest, TypeRule::RestAtPrice, 0 };
    case wire::CounterBest:
    case wire::MarketThenLimit:
        return TypeRule { 1, TypeRule::CounterBest, TypeRule::RestAtPrice, 0 };
    case wire::ShBest5ThenLimit:
        // With at least one fill the rest stays at the last fill's price; with none, there is no
        // such price and placeOrder() cancels the order.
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
    // The side alone does not decide this. A Sell in a repo pays out cash, so placeOrder() freezes
    // cash for it and fill() books no sale of a position, while takesAsks() still answers false
    // for it.
    return side == wire::Buy || side == wire::MarginBuy || side == wire::BuyToReturn
        || (def.kind == SecurityKind::Repo && (side == wire::Sell || side == wire::AntiRepo));
}

// Chooses the side of the book and the direction of price comparisons, apart from the question of
// cash that isBuy() answers. For a repo the two differ: Sell spends cash but takes bids.
bool takesAsks(int side)
{
    return side == wire::Buy || side == wire::MarginBuy || side == wire::BuyToReturn;
}

// These sides go through the book like plain orders, but rejectReason() admits them only on a
// credit account and for a security among the credit subjects.
bool isCreditSide(int side)
{
    return side == wire::ShortSell || side == wire::MarginBuy || side == wire::SellToRepay || side == wire::BuyToReturn;
}

// These sides never meet the book: placeOrder() hands them to placeDirect() before any price or
// lot check, and restoreState() accepts such an order only in a final status.
bool isDirectSide(int side)
{
    return side == wire::CollateralOut || side == wire::ReturnShares || side == wire::RepayCash
        || side == wire::CollateralIn;
}

// value * part / whole without overflowing on the way.
qint64 share(qint64 value, qint64 part, qint64 whole)
{
    // Multiplies in 128 bits because an amount times a quantity can pass the 64-bit range before
    // the division brings it back. The quotient is cut towards zero, so callers give the last part
    // the remainder where the parts must add up. `whole` must not be 0.
    return qint64(static_cast<__int128>(value) * part / whole);
}

// For message texts only: 1,580,000 becomes "1580.00". Two decimals drop the last thousandth
// digit, so the result is not fit for computing.
QString yuan(qint64 thousandths)
{
    return QString::number(double(thousandths) / 1000.0, 'f', 2);
}

// An account whose fast counter keeps a Shanghai and a Shenzhen part pays a fill from, or is paid into, the part of
// the security's exchange.
void moveExchangePart(Account &account, int market, qint64 amount)
{
    // Only the Shanghai part is stored and moved here. A Shenzhen fill changes just the balance,
    // which the caller adjusts itself.
    if (account.partitionType == 2 && market == 101)
        account.shanghaiPart += amount;
}

// Freezes what a buy may spend, or gives it back (a negative amount), in every figure that follows it. A margin buy
// holds part of the financing limit, not cash.
void holdForBuy(Account &account, const Order &o, qint64 amount)
{
    // Returns early so that a margin buy leaves `frozen` and the exchange figures alone; its
    // purchase is lent, and fill() opens a contract instead of charging the balance.
    if (o.side == wire::MarginBuy) {
        account.creditFrozen += amount;
        return;
    }
    // The narrower figures below are parts of `frozen`, so each hold must be released through this
    // same function with the same order, or they drift apart from it.
    account.frozen += amount;
    if (o.market == 101)
        account.shanghaiFrozen += amount;
    if (o.side == wire::BuyToReturn)
        account.returnFrozen += amount;
}

// What a buy of `side` may spend: the financing limit left for a margin buy, the kept short-sale proceeds too for a
// buy to return, and on an account in two parts the part of the security's exchange.
qint64 spendable(const Account &a, int side, int market)
{
    // Limit less debt less what working margin buys already hold, the same sum rejectReason()
    // forms. It can be negative; callers that show it or divide it clamp it to 0 first.
    if (side == wire::MarginBuy)
        return a.fundLimit - a.financingDebt() - a.creditFrozen;
    if (side == wire::BuyToReturn)
        return a.available() + a.keptProceeds();
    // On an account in two parts, cash in the other exchange's part does not count, so a buy can
    // be refused although the account as a whole has enough.
    if (a.partitionType == 2)
        return market == 101 ? a.shanghaiAvailable() : a.shenzhenAvailable();
    return a.available();
}

} // namespace

bool Order::isFinal() const
{
    // No status outside these four ends an order. Code that finishes orders relies on this test to
    // skip them in m_resting and to refuse a cancel.
    return status == wire::Filled || status == wire::Canceled || status == wire::PartFilledPartCanceled
        || status == wire::Rejected;
}

// Drops to 0 the moment a final status is set, even after a partial fill: 1,000 ordered and 400
// filled leaves 600 while working and 0 once cancelled. Read it before changing the status, as
// finishRest() does.
qint64 Order::leftQty() const
{
    return isFinal() ? 0 : qty - cumQty;
}

DemoMarket::DemoMarket()
    : DemoMarket(Options {})
{
}

// A fixed seed makes the random draws repeat as long as the calls come in the same order, since
// walk() and rebuildBook() share the one generator.
DemoMarket::DemoMarket(const Options &options)
    : m_options(options)
    , m_defs(demoSecurities())
    , m_rng(options.seed)
{
    // Both lists keep exactly one entry per security, so an index found by indexOf() needs no
    // further check in either.
    m_quotes.resize(m_defs.size());
    m_resting.resize(m_defs.size());
    for (int i = 0; i < m_defs.size(); ++i) {
        Quote &q = m_quotes[i];
        // The last price has to be set before rebuildBook(), which lays the levels around it.
        // Starting at the previous close also puts the first book within the day's limits.
        q.last = q.open = q.high = q.low = m_defs[i].prevClose;
        rebuildBook(i);
    }
    // Comes last because holdings are resolved through m_defs.
    setUpAccounts();
}

// Builds the accounts in two passes: first each account with its holdings, then the back links
// from ordinary accounts to their credit accounts. restoreState() later lays saved figures over
// these accounts, so names, limits and banks come from here and not from a saved state.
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
            { { "204001", 101, 100, 100.00 }, { "600036", 101, 1000, 32.80 } } },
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
        // The table gives whole yuan; the books count thousandths, so 500,000 yuan becomes
        // 500,000,000.
        a.balance = s.cashYuan * 1000;
        a.partitionType = s.partitionType;
        // Three fifths go to the Shanghai part: 300,000 of 500,000 yuan. The figure is set for
        // each account, but spendable() and moveExchangePart() use it only when partitionType is
        // 2.
        a.shanghaiPart = a.balance * 3 / 5;
        a.central = s.centralYuan * 1000;
        a.relatedAccount = QString::fromLatin1(s.related);
        if (a.isCredit()) {
            // The product is computed as int: 2,000,000,000 still fits in 32 bits, but a limit
            // above about 2.1 million yuan would need a 64-bit operand.
            a.fundLimit = 2000000 * 1000;
            a.stockLimit = 1000000 * 1000;
        }
        a.banks = { { QStringLiteral("0102"), QStringLiteral("工商银行"),
                        QStringLiteral("6222020000") + a.fundAccount.right(6) },
            { QStringLiteral("0105"), QStringLiteral("建设银行"),
                QStringLiteral("6217000000") + a.fundAccount.right(6) } };
        for (const Holding &h : s.holdings) {
            const int index = indexOf(QString::fromLatin1(h.code), h.market);
            // A holding whose security is not in m_defs is left out, because its name, counting
            // unit and price would all be unknown.
            if (index < 0)
                continue;
            Position p;
            p.fundAccount = a.fundAccount;
            p.assetProp = a.assetProp;
            p.code = m_defs[index].code;
            p.name = m_defs[index].name;
            p.market = h.market;
            p.stockAcc = h.market == 101 ? a.shanghaiAccount : a.shenzhenAccount;
            // Opening holdings count as bought before today, so the whole quantity can be sold at
            // once.
            p.total = p.available = p.initial = h.qty;
            // Rounds the price before multiplying, since 3.700 * 1000 in floating point may fall
            // just under 3,700 and would be cut. Cost is for the whole holding: 200 hands at
            // 100.800 with ten pieces a hand make 100,800 * 200 * 10 = 201,600,000, or 201,600
            // yuan.
            p.cost = qRound64(h.costPrice * 1000) * h.qty * m_defs[index].piecesPerQty();
            a.positions.insert(key(p.code, p.market), p);
        }
        m_accounts.insert(a.fundAccount, a);
    }
    // Needs the full map, since a credit account may name one inserted after it. The contains()
    // test also keeps operator[] from adding an account while the map is being walked.
    for (const Account &a : std::as_const(m_accounts)) {
        if (a.isCredit() && m_accounts.contains(a.relatedAccount))
            m_accounts[a.relatedAccount].relatedAccount = a.fundAccount;
    }
}

// Takes no lock: callers such as placeOrder() already hold m_mutex, and locking a std::mutex twice
// on one thread is undefined. Returns -1 for an unknown pair, which callers must test before
// indexing.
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

// Hands out a copy, so the caller can read it after the lock is gone while orders go on changing
// the account. It is a picture of one moment and is not updated.
std::optional<Account> DemoMarket::account(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.constFind(fundAccount);
    if (it == m_accounts.constEnd())
        return std::nullopt;
    return *it;
}

// Copies the account's orders in the order they were appended, refused ones kept by keepRefused()
// included. An unknown account gives an empty list, not an error.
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

// The index stores positions in m_orders, which holds because orders are appended and changed in
// place, never removed one by one here.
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
    // An index out of range, such as the -1 of indexOf(), gives an empty quote instead of a
    // failure.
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

// Charged on stock sales only, at 5 per ten thousand: 158,000,000 costs 79,000, or 79.00 yuan.
// Buys pay none, which is why the frozen amount covers commission alone.
qint64 DemoMarket::stampDuty(const SecurityDef &def, int side, qint64 amount)
{
    const bool sale = side == wire::Sell || side == wire::ShortSell || side == wire::SellToRepay;
    return def.kind == SecurityKind::Stock && sale ? roundedShare(amount, 5) : 0;
}

qint64 DemoMarket::amountOf(const SecurityDef &def, qint64 price, qint64 qty)
{
    // A repo's price is a rate, so its amount comes from the face value of 100 yuan a piece: 100
    // hands of ten pieces make 100,000 * 100 * 10 = 100,000,000, or 100,000 yuan, whatever the
    // price.
    return (def.kind == SecurityKind::Repo ? 100000 : price) * qty * def.piecesPerQty();
}

// Packs the local time into digits: 14:30:05.250 becomes 143005250. The values sort by time within
// one day, but their differences are not durations, and the date is not in them.
int DemoMarket::timeOfDay()
{
    const QTime t = QTime::currentTime();
    return ((t.hour() * 100 + t.minute()) * 100 + t.second()) * 1000 + t.msec();
}

// ---- Book and walk ---------------------------------------------------------------------------------------

void DemoMarket::rebuildBook(int index)
{
    // Replaces the whole book, so quantities that match() took from the old levels come back as
    // new ones. Callers match resting orders after this, never before.
    const SecurityDef &def = m_defs[index];
    Quote &q = m_quotes[index];
    const qint64 up = def.upLimit();
    const qint64 down = def.downLimit();
    std::uniform_int_distribution<int> lots(1, 30);
    for (int i = 0; i < 10; ++i) {
        // The best bid stands at the last price and the best ask one step above: at 10,000 with
        // step 10, bids run 10,000, 9,990 and on, asks 10,010, 10,020 and on. The two sides
        // therefore never cross.
        const qint64 bid = q.last - i * def.step;
        const qint64 ask = q.last + (i + 1) * def.step;
        // A set levelQty gives each level the same size; otherwise the size is 1 to 30 depth units
        // drawn at random.
        const qint64 bidQty = m_options.levelQty > 0 ? m_options.levelQty : def.depthUnit() * lots(m_rng);
        const qint64 askQty = m_options.levelQty > 0 ? m_options.levelQty : def.depthUnit() * lots(m_rng);
        q.bids[i] = bid >= down ? Level { bid, bidQty } : Level {};
        // A level beyond the day's limits is left empty, which match() recognises by its price of
        // 0. With the last price at the upper limit the ask side is empty altogether, and a buy
        // finds no seller.
        q.asks[i] = ask <= up ? Level { ask, askQty } : Level {};
    }
}

// Moves only the last price and draws the size and side of one trade. step() then updates the
// day's figures and the book, so a caller of walk() alone would leave the quote inconsistent.
void DemoMarket::walk(int index)
{
    const SecurityDef &def = m_defs[index];
    Quote &q = m_quotes[index];
    std::normal_distribution<double> noise(0.0, 1.0);
    // Pulled back towards the previous close, so that a long session stays mostly inside the limits.
    const double pull = double(def.prevClose - q.last) * 0.002;
    // The random part grows with the price, the pull with the distance from the previous close:
    // 500 above it the pull is -500 * 0.002 = -1 thousandth a step.
    const double move = double(q.last) * m_options.volatility * noise(m_rng) + pull;
    // Rounding to whole steps keeps the price on the grid, and a small move becomes no move: 4
    // thousandths with step 10 gives 0 steps.
    const qint64 steps = qint64(std::llround(move / double(def.step)));
    const qint64 before = q.last;
    q.last = std::clamp(q.last + steps * def.step, def.downLimit(), def.upLimit());
    std::uniform_int_distribution<int> lots(1, 10);
    q.tickQty = def.depthUnit() * lots(m_rng);
    // 1 after a rise, 2 after a fall, and drawn at random when the price did not change.
    q.tickSide = q.last > before ? 1 : q.last < before ? 2 : (m_rng() & 1) + 1;
}

Changes DemoMarket::step()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Declared after the lock, so it is destroyed before the mutex is released; whatever it does
    // at the end of the operation still sees the state that this operation left. The same order of
    // declarations matters in each method that changes the market.
    const JournalScope journal { *this };
    Changes changes;
    for (int i = 0; i < m_defs.size(); ++i) {
        // The order within a turn matters: the walk sets the price, the day's figures take it in,
        // the new book is laid around it, and only then do resting orders try that book.
        walk(i);
        Quote &q = m_quotes[i];
        q.high = std::max(q.high, q.last);
        q.low = std::min(q.low, q.last);
        q.volume += q.tickQty;
        q.turnover += amountOf(m_defs[i], q.last, q.tickQty);
        ++q.trades;
        ++q.tickSeq;
        rebuildBook(i);
        // Collects the fills of all securities in one list, which is returned for the caller to
        // pass on.
        matchResting(i, changes);
    }
    return changes;
}

Changes DemoMarket::moveTo(int index, qint64 last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const JournalScope journal { *this };
    Changes changes;
    // An unknown index changes nothing and returns an empty list.
    if (index < 0 || index >= m_defs.size())
        return changes;
    const SecurityDef &def = m_defs[index];
    Quote &q = m_quotes[index];
    // Cuts the wanted price down to its step and then into the day's limits: 10,014 with step 10
    // becomes 10,010. Off the grid, the levels laid from it would match no price an order may
    // enter.
    q.last = std::clamp(last - (last % def.step), def.downLimit(), def.upLimit());
    // Unlike step(), no trade is counted here: volume, turnover and the tick figures stay as they
    // were.
    q.high = std::max(q.high, q.last);
    q.low = std::min(q.low, q.last);
    rebuildBook(index);
    matchResting(index, changes);
    return changes;
}

// ---- Orders ----------------------------------------------------------------------------------------------

QString DemoMarket::rejectReason(const OrderRequest &r, int index, const Account &account, qint64 *workingPrice) const
{
    // Tested first, since everything below reads m_defs[index]. An empty return means the order
    // may be placed, and only then may the caller rely on workingPrice.
    if (index < 0)
        return QStringLiteral("证券代码不存在：%1").arg(r.code);
    const SecurityDef &def = m_defs[index];
    const std::optional<TypeRule> rule = typeRule(r.orderType);
    if (!rule)
        return QStringLiteral("不支持的委托类型：%1").arg(r.orderType);
    // Some types exist on one exchange only; 0 in the rule admits both.
    if (rule->onlyMarket != 0 && rule->onlyMarket != def.market)
        return QStringLiteral("该市场不支持此委托类型");
    const bool repo = def.kind == SecurityKind::Repo;
    // In a repo only lending is admitted, under either of the two sides that isBuy() counts as
    // spending cash.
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
    // Caps the quantity before amountOf() multiplies it by price and pieces, which also keeps
    // those products moderate.
    if (r.qty > 10000000)
        return QStringLiteral("单笔委托数量超过上限");
    const bool buy = isBuy(def, r.side);
    const Position *held = nullptr;
    // constFind() is used because operator[] would add an empty position, and the account is only
    // being read here.
    const auto found = account.positions.constFind(key(def.code, def.market));
    if (found != account.positions.constEnd())
        held = &*found;
    // A sale may end with an odd lot only when it sells the whole available quantity.
    const bool wholeRest = !buy && r.side != wire::ShortSell && held && r.qty == held->available;
    // With a lot of 100 and 250 available, a sale of 250 passes, one of 200 passes, and one of 150
    // is refused. Buys and short sales have no such exception.
    if (r.qty % def.lot != 0 && !wholeRest)
        return QStringLiteral("委托数量必须为%1的整数倍").arg(def.lot);

    const Quote &q = m_quotes[index];
    const bool bidder = takesAsks(r.side);
    qint64 price = r.price;
    switch (rule->price) {
    case TypeRule::Entered:
        // priceOffTick refuses the order even when r.price itself divides evenly by the step.
        if (price <= 0 || price % def.step != 0 || r.priceOffTick)
            return QStringLiteral("委托价格不是最小价格变动单位的整数倍");
        if (price > def.upLimit() || price < def.downLimit())
            return QStringLiteral("委托价格超出涨跌停范围（%1 - %2）").arg(yuan(def.downLimit()), yuan(def.upLimit()));
        break;
    case TypeRule::OwnBest:
        // The first level of the order's own side. If that side is empty, the price is 0 and the
        // test further down refuses the order.
        price = bidder ? q.bids[0].price : q.asks[0].price;
        break;
    case TypeRule::CounterBest:
        // The best price of the opposite side. A buy while the asks are empty at the upper limit
        // gets 0 here and is refused below.
        price = bidder ? q.asks[0].price : q.bids[0].price;
        break;
    case TypeRule::Protective:
        // The worst price the day allows. The cash check and the freeze are based on it, so a
        // market buy needs more free cash than it will usually spend; fill() gives back the
        // difference.
        price = bidder ? def.upLimit() : def.downLimit();
        break;
    }
    // A market type sent with a price (Shanghai's protective limit, 保护限价) never buys above it nor sells below it;
    // sent with none, the limit-up or limit-down price bounds it. The limit is taken to its step inwards and
    // inside the day's limits, so that what rests at it rests at a price the book can reach.
    if (rule->price != TypeRule::Entered && r.price > 0) {
        // Rounding inwards means down for a buy and up for a sale: with step 10, a limit of 10,013
        // becomes 10,010 for a buy and 10,020 for a sale. The second % keeps a limit already on
        // the grid where it is.
        const qint64 protective = bidder
            ? std::max(def.downLimit(), std::min(def.upLimit(), r.price - r.price % def.step))
            : std::min(def.upLimit(), std::max(def.downLimit(), r.price + (def.step - r.price % def.step) % def.step));
        // A price of 0 stands for an empty book and has to stay 0. For a sale, max() would
        // otherwise turn it into the protective price and the order would pass without a quote.
        if (price > 0)
            price = bidder ? std::min(price, protective) : std::max(price, protective);
    }
    if (price <= 0)
        return QStringLiteral("无可用报价，委托无法成交");
    *workingPrice = price;

    if (r.side == wire::MarginBuy) {
        const qint64 amount = amountOf(def, price, r.qty);
        // Commission is financed too: fill() opens the contract over amount plus fee, so both must
        // fit into the limit.
        const qint64 need = amount + commission(def, amount);
        const qint64 quota = account.fundLimit - account.financingDebt() - account.creditFrozen;
        if (need > quota)
            return QStringLiteral("融资额度不足，需要%1元，可用%2元").arg(yuan(need), yuan(quota));
    } else if (r.side == wire::ShortSell) {
        // Sums what is still owed in this security over the open share contracts (kind 2), because
        // the lending limit is counted per security and account.
        qint64 lent = 0;
        for (const Contract &c : account.contracts) {
            if (c.kind == 2 && c.code == def.code && c.market == def.market)
                lent += c.qtyLeft();
        }
        if (lent + r.qty > kLendingLimit)
            return QStringLiteral("融券可用数量不足，委托%1，可融%2").arg(r.qty).arg(kLendingLimit - lent);
        // Valued at the working price and without a fee, unlike the buys: the fee of a short sale
        // comes out of its proceeds in fill().
        const qint64 amount = amountOf(def, price, r.qty);
        const qint64 quota = creditFiguresOf(account).lendingQuota;
        if (amount > quota)
            return QStringLiteral("融券额度不足，需要%1元，可用%2元").arg(yuan(amount), yuan(quota));
    } else if (buy) {
        // Also covers lending in the repo, where the amount is the face value and the commission
        // 0. The comparison uses the raw figure; only the message shows a negative one as 0.
        const qint64 amount = amountOf(def, price, r.qty);
        const qint64 need = amount + commission(def, amount);
        const qint64 cash = spendable(account, r.side, def.market);
        if (need > cash)
            return QStringLiteral("可用资金不足，需要%1元，可用%2元").arg(yuan(need), yuan(std::max<qint64>(0, cash)));
    } else if (!held || held->available < r.qty) {
        // A missing position counts as 0 available. Shares bought today without same-day sale are
        // in the total but not in `available`, so they are refused here too.
        return QStringLiteral("可用股份不足，委托%1，可卖%2").arg(r.qty).arg(held ? held->available : 0);
    }
    return QString();
}

qint64 DemoMarket::maxOrderQty(
    const QString &fundAccount, const QString &code, int market, int side, qint64 price) const
{
    // Answers how much rejectReason() would let through, in the quantity unit of the security, and
    // 0 when the order is not possible at all. For a cash repayment the result is money in
    // thousandths, not a quantity.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.constFind(fundAccount);
    if (it == m_accounts.constEnd())
        return 0;
    const Account &a = *it;
    // A cash repayment names no security: what is owed, as far as the cash goes.
    if (side == wire::RepayCash)
        return a.isCredit() ? std::max<qint64>(0, std::min(a.financingDebt(), a.available())) : 0;
    // Looked up only after the cash repayment has been answered, since that side carries no
    // security.
    const int index = indexOf(code, market);
    if (index < 0)
        return 0;
    const SecurityDef &def = m_defs[index];
    const QString held = key(def.code, def.market);
    const auto availableOf = [&](const Account &holder) {
        const auto p = holder.positions.constFind(held);
        return p == holder.positions.constEnd() ? qint64(0) : p->available;
    };
    const bool repo = def.kind == SecurityKind::Repo;
    // The same bars as in rejectReason(): a repo admits lending only, and credit sides need a
    // credit account.
    if ((repo && side != wire::Sell && side != wire::AntiRepo) || (isCreditSide(side) && !a.isCredit()))
        return 0;
    if (isCreditSide(side) && !creditSubjects().contains(index))
        return 0;
    qint64 most = 0;
    if (isBuy(def, side)) {
        // Without a price the upper limit is assumed, so the quantity stays affordable at the
        // dearest price of the day.
        const qint64 at = price > 0 ? price : def.upLimit();
        // Counts whole lots with their fee: a lot of 100 at 10,000 costs 1,000,000 + 300, so
        // 5,000,000 of cash gives 4 lots, or 400. Dividing by the amount without the fee would
        // give 5 lots and a refused order.
        const qint64 perLot = amountOf(def, at, def.lot);
        const qint64 withFee = perLot + commission(def, perLot);
        most = withFee > 0 ? std::max<qint64>(0, spendable(a, side, def.market)) / withFee * def.lot : 0;
    } else if (side == wire::Sell || side == wire::SellToRepay) {
        // Not rounded to lots, because the whole available quantity may be sold even with an odd
        // rest.
        most = availableOf(a);
    } else if (side == wire::ReturnShares) {
        // A return is bounded twice: by the shares at hand and by what the open share contracts in
        // this security still owe.
        qint64 owed = 0;
        for (const Contract &c : a.contracts) {
            if (c.kind == 2 && c.code == def.code && c.market == def.market)
                owed += c.qtyLeft();
        }
        most = std::min(availableOf(a), owed);
    } else if (side == wire::CollateralOut || side == wire::CollateralIn) {
        // Either of the two linked accounts may ask. The lines below work out which is the credit
        // account and which one gives the shares; without a link nothing can be moved.
        const auto related = m_accounts.constFind(a.relatedAccount);
        if (a.relatedAccount.isEmpty() || related == m_accounts.constEnd())
            return 0;
        const Account &credit = a.isCredit() ? a : *related;
        const Account &from = side == wire::CollateralIn ? (a.isCredit() ? *related : a) : credit;
        most = availableOf(from);
        // Taking collateral out is further bounded by collateralOutRoom(), so holding the shares
        // is not enough. Bringing it in has no such bound.
        if (side == wire::CollateralOut)
            most = std::min(most, collateralOutRoom(credit, def.code, def.market));
    } else if (side == wire::ShortSell) {
        qint64 lent = 0;
        for (const Contract &c : a.contracts) {
            if (c.kind == 2 && c.code == def.code && c.market == def.market)
                lent += c.qtyLeft();
        }
        // Value of one unit, at the last price when none is given. The quota divided by it gives a
        // quantity.
        const qint64 each = amountOf(def, price > 0 ? price : m_quotes[index].last, 1);
        const qint64 byQuota = each > 0 ? creditFiguresOf(a).lendingQuota / each : 0;
        // The tighter of lending limit and quota, cut to whole lots: 1,250 with a lot of 100 gives
        // 1,200.
        most = std::min(std::max<qint64>(0, kLendingLimit - lent), byQuota) / def.lot * def.lot;
    }
    // A quota can be negative when the account is overdrawn; callers get 0 then.
    return std::max<qint64>(0, most);
}

// The order gets its number before any check, so refused orders use one up as well. Three refusals
// differ: an unknown account and overlong texts are only answered, the others also go into the day
// list through keepRefused(). What passes is frozen for, stored, matched and then finished or left
// to rest.
PlaceResult DemoMarket::placeOrder(const OrderRequest &r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const JournalScope journal { *this };
    PlaceResult result;
    Order &o = result.order;
    o.entrustNo = QString::number(m_nextEntrust++);
    o.fundAccount = r.fundAccount;
    o.code = r.code;
    o.market = r.market;
    o.side = r.side;
    o.orderType = r.orderType;
    o.enteredPrice = r.price;
    // Stands only until rejectReason() has found the working price; a refused order keeps the
    // entered one.
    o.price = r.price;
    o.qty = r.qty;
    o.kalOrderNo = r.kalOrderNo;
    o.clientSeqId = r.clientSeqId;
    o.remark = r.remark;
    o.orderSource = r.orderSource;
    o.businessType = r.businessType;
    o.algoTaskNo = r.algoTaskNo;
    // Time and sequence are set before the checks so that a refusal carries them too.
    o.insertTime = timeOfDay();
    o.sequence = ++m_sequence;
    ++m_revision;

    const auto accountIt = m_accounts.find(r.fundAccount);
    if (accountIt == m_accounts.end()) {
        // There is no account whose list could keep the order, so it is not stored.
        o.status = wire::Rejected;
        result.errorText = QStringLiteral("资金账号不存在：%1").arg(r.fundAccount);
        return result;
    }
    Account &account = *accountIt;
    o.assetProp = account.assetProp;
    o.stockAcc = r.market == 101 ? account.shanghaiAccount : account.shenzhenAccount;
    // The record of the order keeps these texts: one that it could not read back is refused here.
    if (r.code.size() > statejson::kMaxText || r.kalOrderNo.size() > statejson::kMaxText
        || r.clientSeqId.size() > statejson::kMaxText || r.remark.size() > statejson::kMaxText) {
        o.status = wire::Rejected;
        result.errorText = QStringLiteral("委托信息过长（每项至多%1个字符）").arg(statejson::kMaxText);
        return result;
    }
    // Comes before the direct sides, so a fractional quantity is refused for those as well.
    if (r.qtyNotWhole) {
        result.errorText = quantityNotWholeText();
        keepRefused(o, result.errorText);
        return result;
    }
    if (isDirectSide(r.side)) {
        // Direct orders are carried out at once and do not reach the freezing and matching below.
        placeDirect(o, account, result);
        return result;
    }
    const int index = indexOf(r.code, r.market);
    qint64 working = 0;
    result.errorText = rejectReason(r, index, account, &working);
    if (!result.errorText.isEmpty()) {
        keepRefused(o, result.errorText);
        return result;
    }
    const SecurityDef &def = m_defs[index];
    const TypeRule rule = *typeRule(r.orderType);
    // From here on the price is the one the order works at, not the one entered; freeze, match and
    // rest all use it.
    o.price = working;
    result.accepted = true;

    // Freeze what the order may spend or sell.
    if (isBuy(def, o.side)) {
        // Frozen at the worst price the order accepts, with commission: 300 at 10,000 freeze
        // 3,000,000 + 900 = 3,000,900. The balance itself is not touched until a fill.
        const qint64 amount = amountOf(def, o.price, o.qty);
        o.frozen = amount + commission(def, amount);
        holdForBuy(account, o, o.frozen);
        pushAccount(account, result.changes);
    } else if (o.side == wire::ShortSell) {
        // A short sale freezes nothing of its own: what it sells is lent, and its quotas were
        // checked above.
        pushAccount(account, result.changes);
    } else {
        // Only `available` falls now, which stops a second order from selling the same shares. The
        // total falls in fill(), and finishRest() gives back what was not sold.
        Position &p = account.positions[key(def.code, def.market)];
        p.available -= o.qty;
        pushPosition(p, result.changes);
    }
    m_orders.append(o);
    const int at = m_orders.size() - 1;
    m_orderIndex.insert(orderKey(o.fundAccount, o.entrustNo), at);
    // A reference into m_orders: an append to that list before the last use of `stored` could move
    // the elements and leave it dangling. Fills append to m_executions instead.
    Order &stored = m_orders[at];
    // Kept apart so that the acceptance can stand in front of the fills in the final list.
    Changes fills;
    stored.status = wire::New;
    touch(stored);
    Change accepted;
    accepted.order = stored;
    // Put before the account or position change noted above, so a client hears of the order first
    // and of its effects afterwards.
    result.changes.prepend(accepted);

    // Measured before anything is taken from the book. For 1,000 wanted and 900 within price and
    // levels, the order is cancelled and the book stays as it was.
    if (rule.rest == TypeRule::FillOrKill && fillableQty(stored, rule.levels) < stored.qty) {
        finishRest(stored, wire::Canceled, fills);
    } else {
        match(stored, rule.levels, fills);
        // A full fill has already set the final status, so only a rest is handled here.
        if (!stored.isFinal()) {
            if (rule.rest == TypeRule::CancelRest || (rule.rest == TypeRule::RestAtLastFill && stored.cumQty == 0)) {
                finishRest(stored, stored.cumQty > 0 ? wire::PartFilledPartCanceled : wire::Canceled, fills);
            } else {
                // The last execution belongs to this order: cumQty is above 0, match() has just
                // appended it, and the lock keeps others out. The frozen cash keeps its size,
                // which still covers a buy, as the new price is not above the old one.
                if (rule.rest == TypeRule::RestAtLastFill)
                    stored.price = m_executions.last().price;
                // Added only after the first match, at the end of the list, which gives earlier
                // orders the first turn in matchResting().
                m_resting[index].append(at);
            }
        }
    }
    result.changes += fills;
    result.order = stored;
    // The answer shows the order as just accepted, with nothing filled. What happened since is in
    // result.changes, so a client that applies those does not count a fill twice.
    result.order.status = wire::New;
    result.order.cumQty = 0;
    result.order.cumAmount = 0;
    return result;
}

// A refused order stays in the account's day list with its reason, as a counter keeps it: the client's read
// of the day finds the refusal again after a re-login. What was entered out of range is kept as 0. An algo
// task's refused slice is the task's own affair (its remark says why), as before.
void DemoMarket::keepRefused(Order &o, const QString &reason)
{
    // Set on the caller's order even when nothing is stored, because the answer needs the status.
    o.status = wire::Rejected;
    if (o.algoTaskNo > 0)
        return;
    // Cut to the length that the saved record can be read back with.
    o.rejectText = reason.left(statejson::kMaxText);
    // The copy is adjusted, not the order in the answer. restoreState() refuses the whole state
    // for one such record with a negative price, so odd input must not reach the list.
    Order kept = o;
    kept.side = std::max(0, kept.side);
    kept.qty = std::max<qint64>(0, kept.qty);
    kept.price = std::max<qint64>(0, kept.price);
    kept.enteredPrice = std::max<qint64>(0, kept.enteredPrice);
    appendOrder(kept);
}

// Stores an order that needs no matching. The index entry must follow the append, as it points at
// the last element.
void DemoMarket::appendOrder(const Order &order)
{
    m_orders.append(order);
    m_orderIndex.insert(orderKey(order.fundAccount, order.entrustNo), m_orders.size() - 1);
    touch(order);
}

// Succeeds only for a working order that is no subscription. An unknown number gives a text and an
// empty order; the other refusals return the order as it stands, so that the caller can show its
// status.
CancelResult DemoMarket::cancelOrder(const QString &fundAccount, const QString &entrustNo)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const JournalScope journal { *this };
    CancelResult result;
    const auto it = m_orderIndex.constFind(orderKey(fundAccount, entrustNo));
    if (it == m_orderIndex.constEnd()) {
        result.errorText = QStringLiteral("委托不存在：%1").arg(entrustNo);
        return result;
    }
    Order &o = m_orders[*it];
    // Guards the books: a second release of the same frozen cash or shares would raise what is
    // available.
    if (o.isFinal()) {
        result.errorText = QStringLiteral("委托已是最终状态，不能撤单");
        result.order = o;
        return result;
    }
    if (o.side == wire::Subscribe) {
        result.errorText = QStringLiteral("申购委托不能撤单");
        result.order = o;
        return result;
    }
    result.accepted = true;
    result.cancelNo = QString::number(m_nextCancel++);
    ++m_revision;
    // The status tells whether anything was filled before: 400 of 1,000 filled ends as
    // PartFilledPartCanceled, none as Canceled.
    finishRest(o, o.cumQty > 0 ? wire::PartFilledPartCanceled : wire::Canceled, result.changes);
    result.order = o;
    return result;
}

// Looks without taking: it changes neither book nor order, and follows the same limits as match(),
// so the two must be changed together. For a buy at 10,020 with asks of 600 at 10,010, 300 at
// 10,020 and 500 at 10,030 the answer is 900.
qint64 DemoMarket::fillableQty(const Order &o, int levels) const
{
    const int index = indexOf(o.code, o.market);
    const Quote &q = m_quotes[index];
    const bool buy = takesAsks(o.side);
    qint64 total = 0;
    for (int i = 0; i < levels; ++i) {
        const Level &l = buy ? q.asks[i] : q.bids[i];
        // Levels run from best to worst, so the first one empty or beyond the price ends the
        // search.
        if (l.price == 0 || (buy ? l.price > o.price : l.price < o.price))
            break;
        total += l.qty;
    }
    return total;
}

// Takes the levels from the best outwards and fills at each level's price, not at the order's. A
// buy of 800 at 10,020 against 600 at 10,010 and 300 at 10,020 makes two executions, 600 and 200,
// and leaves 100 on the second level.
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
        // An earlier order may have emptied this level since the book was built. Its price is
        // still there, so the search goes on to the next level.
        if (qty <= 0)
            continue;
        // Taken off the book, so the next order matched before a rebuild finds only what is left.
        l.qty -= qty;
        fill(o, l.price, qty, changes);
        filled += qty;
    }
    return filled;
}

// Books one execution: the deal itself, the order's totals, the money, the shares or contract, and
// then the changes to report. The caller has taken the quantity off the book already and must not
// pass more than the order has left.
void DemoMarket::fill(Order &o, qint64 price, qint64 qty, Changes &changes)
{
    const int index = indexOf(o.code, o.market);
    const SecurityDef &def = m_defs[index];
    Account &account = m_accounts[o.fundAccount];
    // Read before cumQty and the status change, because the release of frozen cash below is
    // measured against what was open before this fill.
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
    // Sum of price times quantity, without pieces or the repo's face value. It is not saved;
    // restoreState() adds it up again from the executions.
    o.cumPriceQty += price * qty;
    o.sequence = ++m_sequence; // re-queries from a paging position find the order again
    touch(o);
    // Once this is Filled, leftQty() is 0 and the loop in match() ends.
    o.status = o.cumQty >= o.qty ? wire::Filled : wire::PartialFilled;

    if (isBuy(def, o.side)) {
        // The frozen cash goes in proportion to the quantity; the last fill takes what is left of it.
        const qint64 release = qty >= leftBefore ? o.frozen : share(o.frozen, qty, leftBefore);
        o.frozen -= release;
        holdForBuy(account, o, -release);
        qint64 toPosition = qty;
        if (o.side == wire::MarginBuy) {
            // No cash leaves the account: price and fee become debt in a contract, while the
            // bought shares still go to the position below.
            openContract(account, o, amount + fee, qty, fee);
        } else {
            // Charged with the real price and fee, not with the frozen sum. If the fill was
            // cheaper than the working price, the difference has become available through the
            // release above.
            account.balance -= amount + fee;
            moveExchangePart(account, def.market, -(amount + fee));
            if (o.side == wire::BuyToReturn)
                toPosition -= returnShares(account, def.code, def.market, qty);
        }
        // Lending in the repo creates no position here, so only the cash moves.
        if (def.kind != SecurityKind::Repo && toPosition > 0) {
            Position &p = account.positions[key(def.code, def.market)];
            // operator[] has just made an empty position if there was none, recognised by its
            // missing code. It has to be filled in before it is reported or saved.
            if (p.code.isEmpty()) {
                p.fundAccount = account.fundAccount;
                p.assetProp = account.assetProp;
                p.code = def.code;
                p.name = def.name;
                p.market = def.market;
                p.stockAcc = o.stockAcc;
            }
            p.total += toPosition;
            // Without same-day sale the shares count in the total only. They become available when
            // restoreState() reads the state on another day.
            if (def.sameDaySale)
                p.available += toPosition;
            // Only the part that stays is costed: if 40 of 100 bought shares remain after a
            // return, the position takes 40 percent of amount plus fee.
            p.cost += toPosition == qty ? amount + fee : share(amount + fee, toPosition, qty);
        }
    } else if (o.side == wire::ShortSell) {
        // The proceeds enter the balance although the shares are still owed; the contract records
        // that debt.
        account.balance += amount - fee;
        openContract(account, o, amount, qty, fee);
    } else {
        Position &p = account.positions[key(def.code, def.market)];
        // Has to come before the total falls. With a cost of 1,000,000 for 500, selling 200
        // removes 400,000 and leaves the average cost unchanged. `available` was already lowered
        // in placeOrder().
        p.cost -= p.total > 0 ? share(p.cost, qty, p.total) : 0;
        p.total -= qty;
        qint64 proceeds = amount - fee;
        if (o.side == wire::SellToRepay)
            proceeds -= repayFinancing(account, proceeds, true);
        account.balance += proceeds;
        moveExchangePart(account, def.market, proceeds);
    }

    // Reported in the order execution, order, account, position. Each change holds a copy taken
    // after the booking, so a receiver sees finished figures.
    Change filled;
    filled.kind = Change::Filled;
    filled.execution = e;
    changes << filled;
    Change order;
    order.order = o;
    changes << order;
    pushAccount(account, changes);
    // The test keeps operator[] from creating an empty position, for instance after a short sale
    // of a security the account does not hold.
    if (def.kind != SecurityKind::Repo && account.positions.contains(key(def.code, def.market)))
        pushPosition(account.positions[key(def.code, def.market)], changes);
    // During placeOrder() the order is not in the list yet and nothing is removed; for a resting
    // order this takes it out while matchResting() walks its copy.
    if (o.isFinal())
        m_resting[index].removeAll(m_orderIndex.value(orderKey(o.fundAccount, o.entrustNo)));
}

// Ends a working order and gives back what it still holds: frozen cash for a buy, shares for a
// sale, nothing for a short sale. `status` must be a final one, or the order would keep working
// without its cover.
void DemoMarket::finishRest(Order &o, int status, Changes &changes)
{
    const int index = indexOf(o.code, o.market);
    const SecurityDef &def = m_defs[index];
    Account &account = m_accounts[o.fundAccount];
    // Has to be read before the status is set, since leftQty() of a final order is 0 and the
    // shares would never return.
    const qint64 rest = o.leftQty();
    o.status = status;
    o.cancelTime = timeOfDay();
    o.sequence = ++m_sequence;
    touch(o);
    m_resting[index].removeAll(m_orderIndex.value(orderKey(o.fundAccount, o.entrustNo)));
    Change order;
    order.order = o;
    changes << order;
    if (isBuy(def, o.side)) {
        // Gives back the whole remaining freeze; earlier fills have already lowered o.frozen by
        // their share.
        holdForBuy(account, o, -o.frozen);
        o.frozen = 0;
        pushAccount(account, changes);
    } else if (o.side == wire::ShortSell) {
        pushAccount(account, changes);
    } else {
        Position &p = account.positions[key(def.code, def.market)];
        // Only the unsold rest returns. Shares already filled have left the total.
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
        // An order on the copied list may have ended since the copy was made. Orders are tried in
        // list order, so an earlier one gets the quantity first whatever its price.
        if (!o.isFinal())
            match(o, 10, changes);
    }
}

void DemoMarket::pushAccount(const Account &account, Changes &changes) const
{
    Change c;
    c.kind = Change::FundChanged;
    c.account = account;
    // Left out to keep the message small; a change of holdings is reported on its own by
    // pushPosition().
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
    a.marketValue = marketValueOf(*it);
    a.cash = it->balance;
    a.total = a.marketValue + a.cash;
    return a;
}

// Holdings valued as the clients value them: at the last price, ten pieces a hand of Shanghai bonds, the repo at its
// face value.
qint64 DemoMarket::marketValueOf(const Account &account) const
{
    qint64 value = 0;
    for (const Position &p : account.positions) {
        const int index = indexOf(p.code, p.market);
        // Uses the total and not the available quantity, so shares bought today or tied up in a
        // working sale keep their value.
        if (index >= 0)
            value += amountOf(m_defs[index], m_quotes[index].last, p.total);
    }
    return value;
}

// Rises with each placed order, fill, cancel and restore, so a reader can compare two values to
// learn whether the books moved. A price move without a fill leaves it alone.
quint64 DemoMarket::revision() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_revision;
}

namespace {

// 2: Shanghai bonds and the repo counted in hands of ten pieces (1 counted them in pieces).
const int kStateVersion = 2;

using statejson::kAnyInt;
using statejson::kAnyNum;
using statejson::num;
using statejson::Reader;

// The local calendar day. Saved states and journal lines carry it, and restoreState() compares it
// to decide whether orders and freezes still count.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// Holds no name or share account: restoreState() takes those from m_defs and the account. A figure
// added here must be read there as well.
QJsonObject positionRecord(const Position &p)
{
    return QJsonObject { { QStringLiteral("code"), p.code }, { QStringLiteral("market"), num(p.market) },
        { QStringLiteral("total"), num(p.total) }, { QStringLiteral("available"), num(p.available) },
        { QStringLiteral("initial"), num(p.initial) }, { QStringLiteral("cost"), num(p.cost) } };
}

// Two names differ from the fields: repaidBySaleOnDay and repaidInCashOnDay are written as
// "repaidBySale" and "repaidInCash". Serial and kind together identify the contract when journal
// lines are merged.
QJsonObject contractRecord(const Contract &c)
{
    return QJsonObject { { QStringLiteral("serial"), c.serial }, { QStringLiteral("code"), c.code },
        { QStringLiteral("market"), num(c.market) }, { QStringLiteral("kind"), num(c.kind) },
        { QStringLiteral("openingAmount"), num(c.openingAmount) }, { QStringLiteral("openingQty"), num(c.openingQty) },
        { QStringLiteral("repaidAmount"), num(c.repaidAmount) }, { QStringLiteral("repaidQty"), num(c.repaidQty) },
        { QStringLiteral("commission"), num(c.commission) }, { QStringLiteral("openingDate"), num(c.openingDate) },
        { QStringLiteral("repaidDay"), num(c.repaidDay) }, { QStringLiteral("repaidBySale"), num(c.repaidBySaleOnDay) },
        { QStringLiteral("repaidInCash"), num(c.repaidInCashOnDay) } };
}

// An account's figures and positions, with the contracts named in `contracts` (every one when null).
QJsonObject accountRecord(const Account &a, const QSet<int> *contracts)
{
    QJsonArray positions;
    for (const Position &p : a.positions)
        positions.append(positionRecord(p));
    // shanghaiFrozen and returnFrozen are missing on purpose: restoreState() adds them up from the
    // working orders. Credit limits are not written either and stay as the set-up gave them.
    QJsonObject account { { QStringLiteral("fundAccount"), a.fundAccount },
        { QStringLiteral("balance"), num(a.balance) }, { QStringLiteral("frozen"), num(a.frozen) },
        { QStringLiteral("central"), num(a.central) }, { QStringLiteral("shanghaiPart"), num(a.shanghaiPart) },
        { QStringLiteral("positions"), positions } };
    if (a.isCredit()) {
        // A credit account's debts outlive the day, like its holdings bought with them.
        QJsonArray list;
        for (int i = 0; i < a.contracts.size(); ++i) {
            if (!contracts || contracts->contains(i))
                list.append(contractRecord(a.contracts[i]));
        }
        // Written for a credit account even if the list is empty; withJournal() and restoreState()
        // take the presence of this key as the sign that contracts are kept.
        account.insert(QStringLiteral("contracts"), list);
        account.insert(QStringLiteral("creditFrozen"), num(a.creditFrozen));
    }
    return account;
}

// Leaves out what can be derived: assetProp and stockAcc come from the account, cumPriceQty from
// the executions.
QJsonObject orderRecord(const Order &o)
{
    return QJsonObject { { QStringLiteral("entrustNo"), o.entrustNo }, { QStringLiteral("fundAccount"), o.fundAccount },
        { QStringLiteral("code"), o.code }, { QStringLiteral("market"), num(o.market) },
        { QStringLiteral("side"), num(o.side) }, { QStringLiteral("orderType"), num(o.orderType) },
        { QStringLiteral("price"), num(o.price) }, { QStringLiteral("enteredPrice"), num(o.enteredPrice) },
        { QStringLiteral("qty"), num(o.qty) }, { QStringLiteral("cumQty"), num(o.cumQty) },
        { QStringLiteral("cumAmount"), num(o.cumAmount) }, { QStringLiteral("frozen"), num(o.frozen) },
        { QStringLiteral("status"), num(o.status) }, { QStringLiteral("kalOrderNo"), o.kalOrderNo },
        { QStringLiteral("clientSeqId"), o.clientSeqId }, { QStringLiteral("remark"), o.remark },
        { QStringLiteral("orderSource"), num(o.orderSource) }, { QStringLiteral("businessType"), num(o.businessType) },
        { QStringLiteral("algoTaskNo"), num(o.algoTaskNo) }, { QStringLiteral("insertTime"), num(o.insertTime) },
        { QStringLiteral("cancelTime"), num(o.cancelTime) }, { QStringLiteral("sequence"), num(o.sequence) },
        { QStringLiteral("rejectText"), o.rejectText } };
}

// Security, side and share account are not repeated here; restoreState() copies them from the
// order the execution names, so an execution without its order cannot be restored.
QJsonObject executionRecord(const Execution &e)
{
    return QJsonObject { { QStringLiteral("dealNo"), e.dealNo }, { QStringLiteral("entrustNo"), e.entrustNo },
        { QStringLiteral("fundAccount"), e.fundAccount }, { QStringLiteral("price"), num(e.price) },
        { QStringLiteral("qty"), num(e.qty) }, { QStringLiteral("amount"), num(e.amount) },
        { QStringLiteral("time"), num(e.time) }, { QStringLiteral("sequence"), num(e.sequence) } };
}

// Serves bank transfers and allocations alike. readTransfer() is its counterpart and has to know
// the same names.
QJsonObject transferRecord(const TransferRecord &r)
{
    return QJsonObject { { QStringLiteral("fundAccount"), r.fundAccount },
        { QStringLiteral("category"), num(r.category) }, { QStringLiteral("market"), num(r.market) },
        { QStringLiteral("amount"), num(r.amount) }, { QStringLiteral("bankCode"), r.bankCode },
        { QStringLiteral("bankName"), r.bankName }, { QStringLiteral("bankAccount"), r.bankAccount },
        { QStringLiteral("status"), num(r.status) }, { QStringLiteral("errorText"), r.errorText },
        { QStringLiteral("serialNo"), r.serialNo }, { QStringLiteral("date"), r.date },
        { QStringLiteral("time"), r.time } };
}

// A subscription is kept under "account/code.market".
QJsonObject subscriptionRecord(const QString &key, const QString &entrustNo)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    // The first slash ends the account and the last dot starts the market: "10880001/600519.101"
    // gives 10880001, 600519 and 101.
    const int dot = key.lastIndexOf(QLatin1Char('.'));
    return QJsonObject { { QStringLiteral("fundAccount"), key.left(slash) },
        { QStringLiteral("code"), key.mid(slash + 1, dot - slash - 1) },
        { QStringLiteral("market"), num(key.mid(dot + 1).toInt()) }, { QStringLiteral("entrustNo"), entrustNo } };
}

TransferRecord readTransfer(const Reader &r)
{
    TransferRecord t;
    t.fundAccount = r.text("fundAccount");
    // Refused requests are listed with what they asked for, however odd.
    t.category = r.integer("category", kAnyInt);
    t.market = r.integer("market", kAnyInt);
    t.amount = r.num("amount", kAnyNum);
    t.bankCode = r.text("bankCode");
    t.bankName = r.text("bankName");
    t.bankAccount = r.text("bankAccount");
    // Unlike the fields above, the status is read without a widened range, so an odd one makes the
    // state invalid.
    t.status = r.integer("status");
    t.errorText = r.text("errorText");
    t.serialNo = r.text("serialNo");
    t.date = r.text("date");
    t.time = r.text("time");
    return t;
}

// Records of one kind by their key, in the order they first came.
class KeyedRecords
{
public:
    using KeyOf = QString (*)(const QJsonObject &);
    // A missing list arrives as a null value, whose toArray() is empty, and gives an empty
    // collection.
    KeyedRecords(const QJsonValue &list, KeyOf keyOf)
        : m_keyOf(keyOf)
    {
        for (const QJsonValue &v : list.toArray())
            put(v.toObject());
    }
    // Replaces the record of the same key, or adds it.
    void put(const QJsonObject &record)
    {
        // A replaced record keeps its old place, so an order updated by ten journal lines is still
        // listed where it was first placed.
        const QString key = m_keyOf(record);
        const auto it = m_at.constFind(key);
        if (it != m_at.constEnd()) {
            m_items[*it] = record;
            return;
        }
        m_at.insert(key, m_items.size());
        m_items.append(record);
    }
    void putAll(const QJsonValue &list)
    {
        for (const QJsonValue &v : list.toArray())
            put(v.toObject());
    }
    QJsonArray array() const
    {
        QJsonArray out;
        for (const QJsonObject &o : m_items)
            out.append(o);
        return out;
    }

private:
    KeyOf m_keyOf;
    // Nothing is ever removed, which is what keeps the positions stored in m_at valid.
    QVector<QJsonObject> m_items;
    QHash<QString, int> m_at;
};

// Gives an empty string when the value is missing or is no JSON string. Keys built from "market"
// or "kind" therefore rely on num() writing numbers as text.
QString field(const QJsonObject &o, const char *name)
{
    return o.value(QLatin1String(name)).toString();
}

// Entrust and deal numbers are looked up within their account, the same form as orderKey() uses.
QString byAccountAnd(const QJsonObject &o, const char *name)
{
    return field(o, "fundAccount") + QLatin1Char('/') + field(o, name);
}

// Lays journal lines over a saved state: their numbers replace the state's, their records replace those of the
// same key or join them, and an account's positions and contracts are merged the same way within it.
QJsonObject withJournal(QJsonObject root, const QVector<QJsonObject> &lines)
{
    // Accounts are merged by field instead of replaced whole, because a journal line names only
    // the contracts that were touched; replacing the record would lose the others.
    struct AccountRecords
    {
        QJsonObject fields;
        KeyedRecords positions;
        KeyedRecords contracts;
    };
    const auto positionKey
        = [](const QJsonObject &o) { return field(o, "code") + QLatin1Char('.') + field(o, "market"); };
    const auto contractKey
        = [](const QJsonObject &o) { return field(o, "serial") + QLatin1Char('/') + field(o, "kind"); };
    QVector<AccountRecords> accounts;
    QHash<QString, int> accountAt;
    // Used for the state's accounts and then for each line's. A later value wins, and positions
    // and contracts are joined by their keys. A record is never dropped, so a sold-out position
    // must appear with a total of 0, as accountRecord() writes it.
    const auto mergeAccount = [&](const QJsonObject &a) {
        const QString id = field(a, "fundAccount");
        auto it = accountAt.constFind(id);
        if (it == accountAt.constEnd()) {
            it = accountAt.insert(id, accounts.size());
            accounts.append(
                { QJsonObject(), KeyedRecords(QJsonValue(), positionKey), KeyedRecords(QJsonValue(), contractKey) });
        }
        // Taken after the append above, which may move the elements.
        AccountRecords &into = accounts[*it];
        for (auto f = a.constBegin(); f != a.constEnd(); ++f) {
            if (f.key() == QLatin1String("positions"))
                into.positions.putAll(f.value());
            else if (f.key() == QLatin1String("contracts"))
                into.contracts.putAll(f.value());
            else
                into.fields.insert(f.key(), f.value());
        }
        // Whether the account keeps contracts at all is part of its record.
        if (a.contains(QStringLiteral("contracts")))
            into.fields.insert(QStringLiteral("contracts"), true);
    };
    for (const QJsonValue &v : root.value(QStringLiteral("accounts")).toArray())
        mergeAccount(v.toObject());
    KeyedRecords orders(
        root.value(QStringLiteral("orders")), [](const QJsonObject &o) { return byAccountAnd(o, "entrustNo"); });
    KeyedRecords executions(
        root.value(QStringLiteral("executions")), [](const QJsonObject &o) { return byAccountAnd(o, "dealNo"); });
    const KeyedRecords::KeyOf bySerial = [](const QJsonObject &o) { return field(o, "serialNo"); };
    KeyedRecords bankTransfers(root.value(QStringLiteral("bankTransfers")), bySerial);
    KeyedRecords allocations(root.value(QStringLiteral("allocations")), bySerial);
    KeyedRecords subscriptions(root.value(QStringLiteral("subscriptions")),
        [](const QJsonObject &o) { return byAccountAnd(o, "code") + QLatin1Char('.') + field(o, "market"); });
    KeyedRecords algoTasks(
        root.value(QStringLiteral("algoTasks")), [](const QJsonObject &o) { return field(o, "taskNo"); });
    // Lines must come oldest first, since the later one replaces what the earlier one said.
    for (const QJsonObject &line : lines) {
        for (const char *name :
            { "day", "nextEntrust", "nextDeal", "nextCancel", "nextTransfer", "sequence", "nextAlgoTask" }) {
            if (line.contains(QLatin1String(name)))
                root.insert(QLatin1String(name), line.value(QLatin1String(name)));
        }
        // The number of the last line applied. restoreState() continues from it, so new lines do
        // not reuse an old number.
        root.insert(QStringLiteral("journalLsn"), line.value(QStringLiteral("n")));
        for (const QJsonValue &v : line.value(QStringLiteral("accounts")).toArray())
            mergeAccount(v.toObject());
        orders.putAll(line.value(QStringLiteral("orders")));
        executions.putAll(line.value(QStringLiteral("executions")));
        bankTransfers.putAll(line.value(QStringLiteral("bankTransfers")));
        allocations.putAll(line.value(QStringLiteral("allocations")));
        subscriptions.putAll(line.value(QStringLiteral("subscriptions")));
        algoTasks.putAll(line.value(QStringLiteral("algoTasks")));
    }
    QJsonArray accountList;
    for (const AccountRecords &a : accounts) {
        QJsonObject record = a.fields;
        record.insert(QStringLiteral("positions"), a.positions.array());
        // Replaces the placeholder `true` with the merged list. Accounts without the mark keep no
        // such key, and restoreState() then leaves their contracts alone.
        if (record.contains(QStringLiteral("contracts")))
            record.insert(QStringLiteral("contracts"), a.contracts.array());
        accountList.append(record);
    }
    root.insert(QStringLiteral("accounts"), accountList);
    root.insert(QStringLiteral("orders"), orders.array());
    root.insert(QStringLiteral("executions"), executions.array());
    root.insert(QStringLiteral("bankTransfers"), bankTransfers.array());
    root.insert(QStringLiteral("allocations"), allocations.array());
    root.insert(QStringLiteral("subscriptions"), subscriptions.array());
    // A state without tasks gets the key as soon as there are journal lines, as these may have
    // brought the first ones.
    if (root.contains(QStringLiteral("algoTasks")) || !lines.isEmpty())
        root.insert(QStringLiteral("algoTasks"), algoTasks.array());
    return root;
}

// A state of version 1 (and the journal written after it) counted Shanghai bonds and the repo in pieces: its
// quantities of those become hands, its amounts stay. Those quantities were whole lots of ten pieces, or a sale of all
// that was held; a rest of pieces that makes no whole hand cannot be counted and is refused with the state.
QJsonObject inHands(QJsonObject root, const QVector<SecurityDef> &defs)
{
    // Answers 1 for a security that is not listed, so its record stays as it is and the checks in
    // restoreState() decide about it.
    const auto piecesOf = [&](const QJsonObject &o) {
        for (const SecurityDef &def : defs) {
            if (def.code == field(o, "code") && QString::number(def.market) == field(o, "market"))
                return def.piecesPerQty();
        }
        return qint64(1);
    };
    const auto divide = [](QJsonObject &o, std::initializer_list<const char *> names, qint64 pieces) {
        for (const char *name : names) {
            bool ok = false;
            // "1000" at ten pieces becomes 100 hands; "1005" leaves a rest and becomes "?", as
            // does text that is no number.
            const qint64 v = field(o, name).toLongLong(&ok);
            // Left as text that no reader takes: the state is refused whole.
            o.insert(QLatin1String(name), ok && v % pieces == 0 ? num(v / pieces) : QJsonValue(QStringLiteral("?")));
        }
    };
    QJsonArray accounts;
    for (const QJsonValue &v : root.value(QStringLiteral("accounts")).toArray()) {
        QJsonObject account = v.toObject();
        QJsonArray positions;
        for (const QJsonValue &pv : account.value(QStringLiteral("positions")).toArray()) {
            QJsonObject p = pv.toObject();
            if (const qint64 pieces = piecesOf(p); pieces > 1)
                divide(p, { "total", "available", "initial" }, pieces);
            positions.append(p);
        }
        account.insert(QStringLiteral("positions"), positions);
        accounts.append(account);
    }
    root.insert(QStringLiteral("accounts"), accounts);
    // Execution records name no security, so the divisor has to be remembered from their order.
    // The orders must therefore be converted before the executions.
    QHash<QString, qint64> orderPieces; // by "account/entrustNo"
    QJsonArray orders;
    for (const QJsonValue &v : root.value(QStringLiteral("orders")).toArray()) {
        QJsonObject o = v.toObject();
        const qint64 pieces = piecesOf(o);
        if (pieces > 1) {
            // The frozen cash and the amounts are money and are not divided.
            divide(o, { "qty", "cumQty" }, pieces);
            orderPieces.insert(byAccountAnd(o, "entrustNo"), pieces);
        }
        orders.append(o);
    }
    root.insert(QStringLiteral("orders"), orders);
    QJsonArray executions;
    for (const QJsonValue &v : root.value(QStringLiteral("executions")).toArray()) {
        QJsonObject e = v.toObject();
        // An execution whose order is unknown or needs no conversion falls back to 1 and stays
        // unchanged.
        if (const qint64 pieces = orderPieces.value(byAccountAnd(e, "entrustNo"), 1); pieces > 1)
            divide(e, { "qty" }, pieces);
        executions.append(e);
    }
    root.insert(QStringLiteral("executions"), executions);
    if (root.contains(QStringLiteral("algoTasks"))) {
        QJsonArray tasks;
        for (const QJsonValue &v : root.value(QStringLiteral("algoTasks")).toArray()) {
            QJsonObject t = v.toObject();
            if (const qint64 pieces = piecesOf(t); pieces > 1)
                divide(t, { "qty", "cumQty" }, pieces);
            tasks.append(t);
        }
        root.insert(QStringLiteral("algoTasks"), tasks);
    }
    return root;
}

} // namespace

// ---- Journal -------------------------------------------------------------------------------------------------

void DemoMarket::setJournal(DemoJournal *journal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_journal = journal;
    // What the market holds at this moment is taken as already known, so the journal gets only
    // later changes. The earlier state has to be kept by saveState().
    resetJournalMarks();
}

// Sets the baseline for journalChanges(). It has to run after the lists are replaced, or restored
// executions would be written again as new ones.
void DemoMarket::resetJournalMarks()
{
    m_touchedAccounts.clear();
    m_touchedOrders.clear();
    m_touchedContracts.clear();
    m_touchedTasks.clear();
    m_touchedSubscriptions.clear();
    m_journaledExecutions = m_executions.size();
    m_journaledBankTransfers = m_bankTransfers.size();
    m_journaledAllocations = m_allocations.size();
    m_journaledCounters = journalCounters();
}

// Marks only the keys; the records are built in journalChanges(), so an order may be touched
// before its last change. The account is marked too, because an order's change moves its frozen
// cash, balance or holdings.
void DemoMarket::touch(const Order &order)
{
    if (!m_journal)
        return;
    m_touchedOrders.insert(orderKey(order.fundAccount, order.entrustNo));
    m_touchedAccounts.insert(order.fundAccount);
}

// For changes of an account that no order carries. Without a journal nothing is collected, or the
// set would grow without end.
void DemoMarket::touchAccount(const QString &fundAccount)
{
    if (m_journal)
        m_touchedAccounts.insert(fundAccount);
}

void DemoMarket::touchContract(const Account &account, int index)
{
    if (!m_journal)
        return;
    // Marks a position in account.contracts, which has to stay the same until the line is written.
    m_touchedContracts[account.fundAccount].insert(index);
    m_touchedAccounts.insert(account.fundAccount);
}

// Compared as a whole in journalChanges() to see whether a number was used, and also the start of
// each journal line and saved state, so one list of names serves all three.
QJsonObject DemoMarket::journalCounters() const
{
    return QJsonObject { { QStringLiteral("nextEntrust"), num(m_nextEntrust) },
        { QStringLiteral("nextDeal"), num(m_nextDeal) }, { QStringLiteral("nextCancel"), num(m_nextCancel) },
        { QStringLiteral("nextTransfer"), num(m_nextTransfer) }, { QStringLiteral("sequence"), num(m_sequence) },
        { QStringLiteral("nextAlgoTask"), num(m_nextAlgoTask) } };
}

// One line of what the operation that ends changed. Rejected orders change only the numbers: they are answered with
// theirs, so the line keeps the numbers even then.
void DemoMarket::journalChanges()
{
    if (!m_journal)
        return;
    const QJsonObject counters = journalCounters();
    // Skips an operation that changed nothing worth keeping, such as a step() in which prices
    // moved but no order was filled. Touched contracts need no test of their own, because
    // touchContract() marks the account as well.
    if (counters == m_journaledCounters && m_touchedAccounts.isEmpty() && m_touchedOrders.isEmpty()
        && m_touchedTasks.isEmpty() && m_touchedSubscriptions.isEmpty() && m_journaledExecutions == m_executions.size()
        && m_journaledBankTransfers == m_bankTransfers.size() && m_journaledAllocations == m_allocations.size())
        return;
    QJsonObject line = counters;
    // Raised only when a line is really written, so the numbers run on without gaps.
    line.insert(QStringLiteral("n"), num(qint64(++m_lsn)));
    line.insert(QStringLiteral("day"), today());
    if (!m_touchedAccounts.isEmpty()) {
        QJsonArray accounts;
        // An empty set means no contract is included, while a null pointer would include each of
        // them. An account touched without its contracts still writes an empty list.
        const QSet<int> none;
        for (const QString &id : std::as_const(m_touchedAccounts)) {
            const auto it = m_accounts.constFind(id);
            if (it == m_accounts.constEnd())
                continue;
            const auto contracts = m_touchedContracts.constFind(id);
            accounts.append(accountRecord(*it, contracts == m_touchedContracts.constEnd() ? &none : &*contracts));
        }
        line.insert(QStringLiteral("accounts"), accounts);
    }
    if (!m_touchedOrders.isEmpty()) {
        // In the order they came, so that a replay lists new orders as the market does.
        QVector<int> at;
        // A set has no useful order; positions in m_orders restore the order of arrival.
        for (const QString &k : std::as_const(m_touchedOrders)) {
            const auto it = m_orderIndex.constFind(k);
            if (it != m_orderIndex.constEnd())
                at << *it;
        }
        std::sort(at.begin(), at.end());
        QJsonArray orders;
        for (int i : at)
            orders.append(orderRecord(m_orders[i]));
        line.insert(QStringLiteral("orders"), orders);
    }
    // For lists that only grow: writes the records from the mark to the end and moves the mark,
    // which is passed by reference. Entries changed after they were written would not be noticed.
    const auto tail = [&](const char *name, auto &list, int &from, auto record) {
        if (from == list.size())
            return;
        QJsonArray records;
        for (int i = from; i < list.size(); ++i)
            records.append(record(list[i]));
        line.insert(QLatin1String(name), records);
        from = list.size();
    };
    tail("executions", m_executions, m_journaledExecutions, executionRecord);
    tail("bankTransfers", m_bankTransfers, m_journaledBankTransfers, transferRecord);
    tail("allocations", m_allocations, m_journaledAllocations, transferRecord);
    if (!m_touchedSubscriptions.isEmpty()) {
        QJsonArray subscriptions;
        for (const QString &k : std::as_const(m_touchedSubscriptions))
            subscriptions.append(subscriptionRecord(k, m_subscriptions.value(k)));
        line.insert(QStringLiteral("subscriptions"), subscriptions);
    }
    if (!m_touchedTasks.isEmpty()) {
        QJsonArray tasks;
        for (const AlgoTask &t : std::as_const(m_algoTasks)) {
            if (m_touchedTasks.contains(t.taskNo))
                tasks.append(algoTaskRecord(t));
        }
        line.insert(QStringLiteral("algoTasks"), tasks);
    }
    // Still within the operation that holds m_mutex, so lines reach the journal in the order of
    // their numbers.
    m_journal->append(m_lsn, QJsonDocument(line).toJson(QJsonDocument::Compact));
    // Cleared only once the line has been handed over. The marks for executions, transfers and
    // allocations were already moved while the line was built.
    m_touchedAccounts.clear();
    m_touchedOrders.clear();
    m_touchedContracts.clear();
    m_touchedTasks.clear();
    m_touchedSubscriptions.clear();
    m_journaledCounters = counters;
}

// ---- Saved state ---------------------------------------------------------------------------------------------

QByteArray DemoMarket::saveState(quint64 *lsn) const
{
    // Held for the whole collection, so orders, executions and balances fit together and belong to
    // the same journal number.
    std::lock_guard<std::mutex> lock(m_mutex);
    QJsonArray accounts;
    // A null pointer asks for all contracts; a saved state has to stand without the journal lines
    // before it.
    for (const Account &a : m_accounts)
        accounts.append(accountRecord(a, nullptr));
    QJsonArray orders;
    for (const Order &o : m_orders)
        orders.append(orderRecord(o));
    QJsonArray executions;
    for (const Execution &e : m_executions)
        executions.append(executionRecord(e));
    QJsonArray bankTransfers;
    for (const TransferRecord &r : m_bankTransfers)
        bankTransfers.append(transferRecord(r));
    QJsonArray allocations;
    for (const TransferRecord &r : m_allocations)
        allocations.append(transferRecord(r));
    // Keys of a hash come in no fixed order; sorting makes two saves of the same state list them
    // alike.
    QStringList subscribed = m_subscriptions.keys();
    subscribed.sort();
    QJsonArray subscriptions;
    for (const QString &k : std::as_const(subscribed))
        subscriptions.append(subscriptionRecord(k, m_subscriptions.value(k)));
    QJsonObject root = journalCounters();
    root.insert(QStringLiteral("version"), kStateVersion);
    root.insert(QStringLiteral("day"), today());
    root.insert(QStringLiteral("journalLsn"), num(qint64(m_lsn)));
    root.insert(QStringLiteral("accounts"), accounts);
    root.insert(QStringLiteral("orders"), orders);
    root.insert(QStringLiteral("executions"), executions);
    root.insert(QStringLiteral("bankTransfers"), bankTransfers);
    root.insert(QStringLiteral("allocations"), allocations);
    root.insert(QStringLiteral("subscriptions"), subscriptions);
    root.insert(QStringLiteral("algoTasks"), saveAlgoTasks());
    // The number of the last line this state already contains. Only lines above it still need to
    // be replayed.
    if (lsn)
        *lsn = m_lsn;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool DemoMarket::restoreState(const QByteArray &json, QString *error, QStringList *refused)
{
    return restoreState(json, {}, error, refused);
}

bool DemoMarket::restoreState(
    const QByteArray &json, const QVector<QJsonObject> &journal, QString *error, QStringList *refused)
{
    // Reads everything into local copies and replaces the members only at the end, so a refused
    // state leaves the market as it was. `error` must point to a string, while `refused` may be
    // null. A failed reading is collected in `ok`, which the readers share.
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("not a JSON object (%1)").arg(parseError.errorString());
        return false;
    }
    // Taken from the saved document itself; a missing version reads as 0 and is refused.
    const int version = doc.object().value(QStringLiteral("version")).toInt();
    if (version != kStateVersion && version != 1) {
        *error = QStringLiteral("unknown state version");
        return false;
    }
    // The journal goes on first and the conversion follows, because lines written after a version
    // 1 state count in pieces as well.
    QJsonObject root = journal.isEmpty() ? doc.object() : withJournal(doc.object(), journal);
    if (version == 1)
        root = inHands(root, m_defs);
    bool ok = true;
    const Reader top { root, ok };
    // On another day, balances, holdings and debts stay, while orders, executions, transfers and
    // freezes of the old day are dropped.
    const bool sameDay = top.text("day") == today();

    std::lock_guard<std::mutex> lock(m_mutex);
    // Starts from the present accounts, so what the records do not carry, such as names, share
    // accounts, limits and banks, is kept.
    QMap<QString, Account> accounts = m_accounts;
    // Holdings start from the kept ones alone: a sold-out position must not come back from the set-up.
    for (Account &a : accounts)
        a.positions.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject ao = v.toObject();
        const Reader r { ao, ok };
        const auto it = accounts.find(r.text("fundAccount"));
        if (it == accounts.end()) {
            // An account the market does not know refuses the whole state instead of being dropped
            // quietly.
            ok = false;
            break;
        }
        // A balance may be below zero, so the lowest 64-bit value is given as its bound.
        it->balance = r.num("balance", std::numeric_limits<qint64>::min());
        // Freezes belong to working orders, and those of an earlier day have ended.
        it->frozen = sameDay ? r.num("frozen") : 0;
        it->shanghaiFrozen = it->returnFrozen = 0; // from the working orders below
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
            // A new day makes yesterday's purchases available: with a total of 500 and 300
            // available, the next day starts with 500 of both.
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
                // States written before the day's repayments were kept have none.
                if (co.contains(QStringLiteral("repaidDay"))) {
                    c.repaidDay = cr.integer("repaidDay");
                    c.repaidBySaleOnDay = cr.num("repaidBySale");
                    c.repaidInCashOnDay = cr.num("repaidInCash");
                }
                // Contracts need a credit account, a listed security and one of the two kinds, and
                // may not be repaid beyond what was opened. The day's repayments are part of
                // repaidAmount and cannot exceed it.
                if (!it->isCredit() || indexOf(c.code, c.market) < 0 || (c.kind != 1 && c.kind != 2)
                    || c.repaidAmount > c.openingAmount || c.repaidQty > c.openingQty
                    || c.repaidBySaleOnDay + c.repaidInCashOnDay > c.repaidAmount)
                    ok = false;
                it->contracts.append(c);
            }
        }
        // What working margin buys hold of the financing limit: only the day's orders still work.
        it->creditFrozen = sameDay && ao.contains(QStringLiteral("creditFrozen")) ? r.num("creditFrozen") : 0;
    }

    QVector<Order> orders;
    QHash<QString, int> orderIndex;
    // Sized by the securities, because the loop below indexes it with the result of indexOf().
    QVector<QVector<int>> resting(m_defs.size());
    QVector<Execution> executions;
    QVector<TransferRecord> bankTransfers;
    QVector<TransferRecord> allocations;
    QHash<QString, QString> subscriptions;
    if (sameDay) {
        for (const QJsonValue &v : root.value(QStringLiteral("orders")).toArray()) {
            const QJsonObject oo = v.toObject();
            const Reader r { oo, ok };
            Order o;
            o.entrustNo = r.text("entrustNo");
            o.fundAccount = r.text("fundAccount");
            o.code = r.text("code");
            // What the request carried as it came: a direct move or repayment takes its price and type unchecked.
            o.market = r.integer("market", kAnyInt);
            o.side = r.integer("side");
            o.orderType = r.integer("orderType", kAnyInt);
            o.price = r.num("price", kAnyNum);
            o.enteredPrice = r.num("enteredPrice", kAnyNum);
            o.qty = r.num("qty");
            o.cumQty = r.num("cumQty");
            o.cumAmount = r.num("cumAmount");
            o.frozen = r.num("frozen");
            o.status = r.integer("status");
            o.kalOrderNo = r.text("kalOrderNo");
            o.clientSeqId = r.text("clientSeqId");
            o.remark = r.text("remark");
            o.orderSource = r.integer("orderSource", kAnyInt);
            o.businessType = r.integer("businessType", kAnyInt);
            // States written before the algo tasks were kept have no task numbers on their orders.
            o.algoTaskNo = oo.contains(QStringLiteral("algoTaskNo")) ? r.num("algoTaskNo") : 0;
            o.insertTime = r.integer("insertTime");
            o.cancelTime = r.integer("cancelTime");
            o.sequence = r.num("sequence");
            // States written before refused orders were kept have no reasons.
            o.rejectText = oo.contains(QStringLiteral("rejectText")) ? r.text("rejectText") : QString();
            // Can be -1 here; the test below decides in which cases that is allowed.
            const int index = indexOf(o.code, o.market);
            const auto account = accounts.constFind(o.fundAccount);
            // A cash repayment names no security; the counter carries out every direct order at once. A refused
            // order may name a security the market does not list, and a subscription names a new issue.
            const bool direct = isDirectSide(o.side);
            const bool subscription = o.side == wire::Subscribe;
            const bool known = index >= 0 || o.side == wire::RepayCash || o.status == wire::Rejected || subscription;
            // Tests `ok` first, as a failed reading leaves fields that mean nothing. Working
            // direct orders, overfilled ones, negative prices on book orders and a repeated number
            // within an account also refuse the state.
            if (!ok || !known || account == accounts.constEnd() || o.cumQty > o.qty || (direct && !o.isFinal())
                || (!direct && o.price < 0) || orderIndex.contains(orderKey(o.fundAccount, o.entrustNo))) {
                ok = false;
                break;
            }
            o.assetProp = account->assetProp;
            o.stockAcc = o.market == 101 ? account->shanghaiAccount : account->shenzhenAccount;
            orders.append(o);
            orderIndex.insert(orderKey(o.fundAccount, o.entrustNo), orders.size() - 1);
            if (!o.isFinal() && o.status != wire::Rejected && !subscription) {
                // The index is valid here: an order without a listed security is a cash repayment,
                // which must be final, a refused order or a subscription, and none of these gets
                // this far.
                resting[index].append(orders.size() - 1);
                // Rebuilds the partial freezes that were set to 0 above. Margin buys are left out,
                // since they hold creditFrozen, which is saved as its own figure.
                if (isBuy(m_defs[index], o.side) && o.side != wire::MarginBuy) {
                    Account &holder = accounts[o.fundAccount];
                    if (o.market == 101)
                        holder.shanghaiFrozen += o.frozen;
                    if (o.side == wire::BuyToReturn)
                        holder.returnFrozen += o.frozen;
                }
            }
        }
        for (const QJsonValue &v : root.value(QStringLiteral("bankTransfers")).toArray()) {
            const QJsonObject to = v.toObject();
            const TransferRecord t = readTransfer(Reader { to, ok });
            if (!accounts.contains(t.fundAccount))
                ok = false;
            bankTransfers.append(t);
        }
        for (const QJsonValue &v : root.value(QStringLiteral("allocations")).toArray()) {
            const QJsonObject to = v.toObject();
            const TransferRecord t = readTransfer(Reader { to, ok });
            if (!accounts.contains(t.fundAccount))
                ok = false;
            allocations.append(t);
        }
        for (const QJsonValue &v : root.value(QStringLiteral("subscriptions")).toArray()) {
            const QJsonObject so = v.toObject();
            const Reader r { so, ok };
            const QString account = r.text("fundAccount");
            const QString code = r.text("code");
            const int market = r.integer("market");
            const QString entrustNo = r.text("entrustNo");
            if (!accounts.contains(account))
                ok = false;
            // Puts together the key that subscriptionRecord() took apart.
            subscriptions.insert(account + QLatin1Char('/') + key(code, market), entrustNo);
        }
        // Comes after the orders, because each execution takes its security and side from the
        // order it names.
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
            Order &o = orders[*at];
            // Adds up over the order's executions: 600 at 10,010 and 200 at 10,020 give 6,006,000
            // + 2,004,000 = 8,010,000.
            o.cumPriceQty += e.price * e.qty;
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
    // A missing number becomes 0, which loses against the present value in the max() below.
    const qint64 nextAlgoTask = root.contains(QStringLiteral("nextAlgoTask")) ? top.num("nextAlgoTask", 1) : 0;
    // States written before transfers and the journal were kept have neither number.
    const qint64 nextTransfer = root.contains(QStringLiteral("nextTransfer")) ? top.num("nextTransfer", 1) : 0;
    const qint64 lsn = root.contains(QStringLiteral("journalLsn")) ? top.num("journalLsn") : 0;
    // The last point at which the state can be refused; no member has been changed so far.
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
    m_bankTransfers = bankTransfers;
    m_allocations = allocations;
    m_subscriptions = subscriptions;
    // Numbers only move forward. Restoring an older state into a market that has already handed
    // out higher ones must not make it give the same number twice.
    m_nextTransfer = std::max(m_nextTransfer, nextTransfer);
    m_lsn = std::max<quint64>(m_lsn, quint64(lsn));
    m_nextEntrust = std::max(m_nextEntrust, nextEntrust);
    m_nextDeal = std::max(m_nextDeal, nextDeal);
    m_nextCancel = std::max(m_nextCancel, nextCancel);
    m_sequence = std::max(m_sequence, sequence);
    m_algoTasks = algoTasks;
    m_nextAlgoTask = std::max<qint64>(m_nextAlgoTask, nextAlgoTask);
    // Also passes the highest restored task number, so a state that lacks nextAlgoTask does not
    // lead to a number already in use.
    for (const AlgoTask &t : algoTasks)
        m_nextAlgoTask = std::max<qint64>(m_nextAlgoTask, qint64(t.taskNo) + 1);
    ++m_revision;
    // Runs after the lists are in place, so the restored records count as known and the next line
    // holds only what happens from now on.
    resetJournalMarks();
    if (refused)
        *refused = refusedTasks;
    return true;
}

} // namespace demo
