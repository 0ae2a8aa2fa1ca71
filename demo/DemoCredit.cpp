// The credit side of the demo market: financing and short-sale contracts, their repayments, and the
// collateral moves between a credit account and its related ordinary account.

#include "DemoMarket.h"

#include <QDate>

#include <algorithm>
#include <limits>

namespace demo {

namespace {

QString positionKey(const QString &code, int market)
{
    return code + QLatin1Char('.') + QString::number(market);
}

// Moves `qty` of a holding between accounts, with its share of the cost. The source must hold them available.
void moveShares(Position &from, Account &to, qint64 qty)
{
    const qint64 cost = from.total > 0 ? qint64(static_cast<__int128>(from.cost) * qty / from.total) : 0;
    from.total -= qty;
    from.available -= qty;
    from.cost -= cost;
    Position &p = to.positions[positionKey(from.code, from.market)];
    if (p.code.isEmpty()) {
        p.fundAccount = to.fundAccount;
        p.assetProp = to.assetProp;
        p.code = from.code;
        p.name = from.name;
        p.market = from.market;
        p.stockAcc = from.market == 101 ? to.shanghaiAccount : to.shenzhenAccount;
    }
    p.total += qty;
    p.available += qty;
    p.cost += cost;
}

} // namespace

qint64 Account::available() const
{
    return balance - frozen - keptProceeds();
}

qint64 Account::keptProceeds() const
{
    qint64 proceeds = 0;
    for (const Contract &c : contracts) {
        if (c.kind == 2)
            proceeds += c.amountLeft();
    }
    return std::max<qint64>(0, proceeds - returnFrozen);
}

qint64 Account::financingDebt() const
{
    qint64 debt = 0;
    for (const Contract &c : contracts) {
        if (c.kind == 1)
            debt += c.amountLeft();
    }
    return debt;
}

QVector<int> DemoMarket::creditSubjects() const
{
    QVector<int> out;
    for (int i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].kind == SecurityKind::Stock)
            out << i;
    }
    return out;
}

qint64 DemoMarket::shortDebtValue(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.constFind(fundAccount);
    return it == m_accounts.constEnd() ? 0 : shortDebtOf(*it);
}

qint64 DemoMarket::shortDebtOf(const Account &account) const
{
    qint64 value = 0;
    for (const Contract &c : account.contracts) {
        const int index = indexOf(c.code, c.market);
        if (c.kind == 2 && index >= 0)
            value += amountOf(m_defs[index], m_quotes[index].last, c.qtyLeft());
    }
    return value;
}

qint64 DemoMarket::shortSalesWorking(const Account &account) const
{
    qint64 value = 0;
    for (const QVector<int> &resting : m_resting) {
        for (int at : resting) {
            const Order &o = m_orders[at];
            const int index = indexOf(o.code, o.market);
            if (o.fundAccount == account.fundAccount && o.side == wire::ShortSell && index >= 0)
                value += amountOf(m_defs[index], o.price, o.leftQty());
        }
    }
    return value;
}

double DemoMarket::CreditFigures::ratio() const
{
    return debt() > 0 ? double(total) / double(debt()) : 999.0;
}

DemoMarket::CreditFigures DemoMarket::creditFiguresOf(const Account &account) const
{
    CreditFigures f;
    f.marketValue = marketValueOf(account);
    f.total = f.marketValue + account.balance;
    f.financingDebt = account.financingDebt();
    f.shortDebt = shortDebtOf(account);
    for (const Contract &c : account.contracts) {
        if (c.kind == 2)
            f.shortProceeds += c.amountLeft();
    }
    f.lendingQuota = std::max<qint64>(0, account.stockLimit - f.shortDebt - shortSalesWorking(account));
    return f;
}

std::optional<DemoMarket::CreditFigures> DemoMarket::creditFigures(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.constFind(fundAccount);
    if (it == m_accounts.constEnd())
        return std::nullopt;
    return creditFiguresOf(*it);
}

void DemoMarket::openContract(Account &account, const Order &o, qint64 amount, qint64 qty, qint64 fee)
{
    const int kind = o.side == wire::MarginBuy ? 1 : 2;
    auto it = std::find_if(account.contracts.begin(), account.contracts.end(),
        [&](const Contract &c) { return c.serial == o.entrustNo && c.kind == kind; });
    if (it == account.contracts.end()) {
        Contract c;
        c.serial = o.entrustNo;
        c.code = o.code;
        c.market = o.market;
        c.kind = kind;
        c.openingDate = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
        account.contracts.append(c);
        it = account.contracts.end() - 1;
    }
    it->openingAmount += amount;
    it->openingQty += qty;
    it->commission += fee;
    touchContract(account, int(it - account.contracts.begin()));
}

qint64 DemoMarket::repayFinancing(Account &account, qint64 amount, bool bySale)
{
    const int day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
    qint64 repaid = 0;
    for (Contract &c : account.contracts) { // oldest first
        if (c.kind != 1 || repaid >= amount)
            continue;
        const qint64 part = std::min(c.amountLeft(), amount - repaid);
        const qint64 qtyBefore = c.repaidQty;
        c.repaidAmount += part;
        if (part != 0) {
            if (c.repaidDay != day) {
                c.repaidDay = day;
                c.repaidBySaleOnDay = 0;
                c.repaidInCashOnDay = 0;
            }
            (bySale ? c.repaidBySaleOnDay : c.repaidInCashOnDay) += part;
        }
        if (c.amountLeft() == 0)
            c.repaidQty = c.openingQty;
        repaid += part;
        if (part != 0 || c.repaidQty != qtyBefore)
            touchContract(account, int(&c - account.contracts.data()));
    }
    return repaid;
}

qint64 DemoMarket::returnShares(Account &account, const QString &code, int market, qint64 qty)
{
    qint64 returned = 0;
    for (Contract &c : account.contracts) {
        if (c.kind != 2 || c.code != code || c.market != market || returned >= qty)
            continue;
        const qint64 part = std::min(c.qtyLeft(), qty - returned);
        if (part == 0)
            continue;
        if (c.openingQty > 0)
            c.repaidAmount += qint64(static_cast<__int128>(c.openingAmount) * part / c.openingQty);
        c.repaidQty += part;
        returned += part;
        touchContract(account, int(&c - account.contracts.data()));
    }
    return returned;
}

qint64 DemoMarket::collateralOutRoom(const Account &credit, const QString &code, int market) const
{
    const CreditFigures f = creditFiguresOf(credit);
    const int index = indexOf(code, market);
    if (f.debt() <= 0 || index < 0)
        return std::numeric_limits<qint64>::max();
    const qint64 room = f.total - kMinRatioAfterMoveOut * f.debt();
    const qint64 each = amountOf(m_defs[index], m_quotes[index].last, 1);
    if (room <= 0)
        return 0;
    return each > 0 ? room / each : std::numeric_limits<qint64>::max();
}

void DemoMarket::placeDirect(Order &o, Account &account, PlaceResult &result)
{
    o.assetProp = account.assetProp;
    o.stockAcc = o.market == 101 ? account.shanghaiAccount : account.shenzhenAccount;
    auto reject = [&](const QString &text) {
        result.errorText = text;
        keepRefused(o, text);
    };
    if (o.qty <= 0)
        return reject(QStringLiteral("委托数量必须大于零"));
    Changes done;
    Account *other = nullptr;
    if (o.side == wire::CollateralIn || o.side == wire::CollateralOut) {
        const auto related = m_accounts.find(account.relatedAccount);
        if (account.relatedAccount.isEmpty() || related == m_accounts.end())
            return reject(QStringLiteral("资金账号%1没有关联账户").arg(account.fundAccount));
        other = &*related;
        Account &credit = account.isCredit() ? account : *other;
        Account &ordinary = account.isCredit() ? *other : account;
        Account &from = o.side == wire::CollateralIn ? ordinary : credit;
        Account &to = o.side == wire::CollateralIn ? credit : ordinary;
        const auto held = from.positions.find(positionKey(o.code, o.market));
        if (held == from.positions.end() || held->available < o.qty)
            return reject(QStringLiteral("可划转数量不足，委托%1，可划%2")
                              .arg(o.qty)
                              .arg(held == from.positions.end() ? 0 : held->available));
        if (o.side == wire::CollateralOut) {
            const qint64 most = collateralOutRoom(credit, o.code, o.market);
            if (o.qty > most)
                return reject(QStringLiteral("划出后维持担保比例将低于%1%，委托%2，可划%3")
                                  .arg(kMinRatioAfterMoveOut * 100)
                                  .arg(o.qty)
                                  .arg(std::min(most, held->available)));
        }
        moveShares(*held, to, o.qty);
        pushPosition(*held, done);
        pushPosition(to.positions[positionKey(o.code, o.market)], done);
        o.cumQty = o.qty;
    } else if (o.side == wire::ReturnShares) {
        if (!account.isCredit())
            return reject(QStringLiteral("普通账户不能进行信用交易"));
        const auto held = account.positions.find(positionKey(o.code, o.market));
        if (held == account.positions.end() || held->available < o.qty)
            return reject(QStringLiteral("可用股份不足，委托%1，可还%2")
                              .arg(o.qty)
                              .arg(held == account.positions.end() ? 0 : held->available));
        const qint64 returned = returnShares(account, o.code, o.market, o.qty);
        if (returned == 0)
            return reject(QStringLiteral("%1没有需要归还的融券负债").arg(o.code));
        held->cost -= held->total > 0 ? qint64(static_cast<__int128>(held->cost) * returned / held->total) : 0;
        held->total -= returned;
        held->available -= returned;
        pushPosition(*held, done);
        o.cumQty = returned;
    } else { // cash repayment: the quantity is the amount, in thousandths of a yuan
        if (!account.isCredit())
            return reject(QStringLiteral("普通账户不能进行信用交易"));
        if (o.qty > account.available())
            return reject(QStringLiteral("可用资金不足，还款%1元，可用%2元")
                              .arg(QString::number(double(o.qty) / 1000.0, 'f', 2),
                                  QString::number(double(account.available()) / 1000.0, 'f', 2)));
        const qint64 repaid = repayFinancing(account, o.qty, false);
        if (repaid == 0)
            return reject(QStringLiteral("没有需要偿还的融资负债"));
        account.balance -= repaid;
        o.cumQty = repaid;
        o.cumAmount = repaid;
    }
    result.accepted = true;
    o.status = o.cumQty >= o.qty ? wire::Filled : wire::PartFilledPartCanceled;
    Change accepted;
    accepted.order = o;
    accepted.order.status = wire::New;
    accepted.order.cumQty = 0;
    accepted.order.cumAmount = 0;
    result.changes << accepted;
    o.sequence = ++m_sequence;
    Change finished;
    finished.order = o;
    result.changes << finished;
    pushAccount(account, result.changes);
    if (other)
        pushAccount(*other, result.changes);
    result.changes += done;
    m_orders.append(o);
    m_orderIndex.insert(o.fundAccount + QLatin1Char('/') + o.entrustNo, m_orders.size() - 1);
    touch(o);
    if (other)
        touchAccount(other->fundAccount);
    result.order = accepted.order;
}

} // namespace demo
