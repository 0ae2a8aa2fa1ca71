/*
 * Keeps baskets in memory per user and answers the six portfolio requests on them. answer()
 * settles whose baskets are meant, takes a reply from defaultTradeReply and then, under the mutex,
 * reads or changes the lists and completes that reply. The direct functions (addBasket, rows,
 * basketNames) work on the same map and lock for themselves. The mutex is not recursive, so code
 * that already holds it must use find() and the lists directly, not those functions.
 */
#include "TradeBaskets.h"

#include "mgr/PortfolioManager.pb.h"

#include <algorithm>

namespace vexgateway {

namespace pb = com::halvanesec::trellon::plenwise::model;
namespace pm = com::halvanesec::trellon::PortfolioManager::protobuf;

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString text(const std::string &bytes)
{
    return QString::fromStdString(bytes);
}

// The basket's id comes separately because a BasketRow does not know which basket holds it.
void fill(pm::PortfolioDetail *detail, const QString &basketId, const BasketRow &row)
{
    detail->set_portfolioid(utf8(basketId));
    detail->set_securityid(utf8(row.code));
    detail->set_securityname(utf8(row.name));
    detail->set_marketid(row.market);
    detail->set_qty(row.qty);
    detail->set_absoluteweight(row.absoluteWeight);
    detail->set_relativeweight(row.relativeWeight);
}

} // namespace

bool TradeBaskets::handles(int requestType)
{
    switch (requestType) {
    case pb::PortfolioInfoParamAddMsg:
    case pb::PortfolioInfoParamUpdateMsg:
    case pb::PortfolioInfoParamDelMsg:
    case pb::PortfolioInfoParamQueryMsg:
    case pb::PortfolioDetailParamUpdateMsg:
    case pb::PortfolioDetailParamQueryMsg:
        return true;
    default:
        return false;
    }
}

// Takes the name as given; the test for an empty or duplicate name belongs to the add request in
// answer().
QString TradeBaskets::addBasket(const QString &user, const QString &name, const QVector<BasketRow> &rows)
{
    QMutexLocker lock(&m_mutex);
    Basket basket;
    // One counter serves all users, so an id is unique across them: the first basket gets 1001,
    // the next 1002, and a deleted basket's id is not handed out again.
    basket.id = QString::number(m_nextId++);
    basket.name = name;
    basket.rows = rows;
    m_baskets[user].push_back(basket);
    return basket.id;
}

// Takes no lock itself, since addBasket does. A second call adds a second demo basket.
QString TradeBaskets::addDemoBasket(const QString &user)
{
    const QVector<BasketRow> rows {
        { QStringLiteral("600000"), QStringLiteral("浦发银行"), 101, 20000, 20, 0 },
        { QStringLiteral("600036"), QStringLiteral("招商银行"), 101, 6000, 20, 0 },
        { QStringLiteral("601318"), QStringLiteral("中国平安"), 101, 4000, 20, 0 },
        { QStringLiteral("600519"), QStringLiteral("贵州茅台"), 101, 200, 30, 0 },
        { QStringLiteral("601398"), QStringLiteral("工商银行"), 101, 40000, 20, 0 },
        { QStringLiteral("000001"), QStringLiteral("平安银行"), 102, 20000, 20, 0 },
        { QStringLiteral("000002"), QStringLiteral("万科A"), 102, 15000, 15, 0 },
        { QStringLiteral("000858"), QStringLiteral("五粮液"), 102, 1500, 25, 0 },
        { QStringLiteral("300750"), QStringLiteral("宁德时代"), 102, 1000, 20, 0 },
        { QStringLiteral("510300"), QStringLiteral("沪深300ETF"), 101, 50000, 10, 0 },
    };
    QVector<BasketRow> weighted = rows;
    // The relative weight is the row's share of the sum. The ten weights add up to 200, so a row
    // of 20 gets 0.1 and the row of 30 gets 0.15.
    double total = 0;
    for (const BasketRow &row : rows)
        total += row.absoluteWeight;
    for (BasketRow &row : weighted)
        row.relativeWeight = row.absoluteWeight / total;
    return addBasket(user, QStringLiteral("演示组合"), weighted);
}

// An unknown user, an unknown basket and a basket without rows all give an empty vector. The rows
// are returned by value, so the caller may use them after the lock is gone.
QVector<BasketRow> TradeBaskets::rows(const QString &user, const QString &basketId) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_baskets.find(user);
    if (it == m_baskets.end())
        return {};
    for (const Basket &b : it->second) {
        if (b.id == basketId)
            return b.rows;
    }
    return {};
}

QStringList TradeBaskets::basketNames(const QString &user) const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    // find rather than operator[], which would add an entry for an unknown user and is not
    // available on a const map.
    const auto it = m_baskets.find(user);
    if (it != m_baskets.end()) {
        for (const Basket &b : it->second)
            names << b.name;
    }
    return names;
}

// The caller must hold m_mutex, and keep it while using the pointer: adding or erasing a basket in
// the same user's list can invalidate it.
TradeBaskets::Basket *TradeBaskets::find(const QString &user, const QString &id)
{
    auto it = m_baskets.find(user);
    if (it == m_baskets.end())
        return nullptr;
    for (Basket &b : it->second) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

std::optional<KalMessage> TradeBaskets::answer(const KalMessage &request, const QString &asUser)
{
    const int type = request.messagetype();
    // Past this point the type is one of six, which is what lets the delete at the end go without
    // a test of its own.
    if (!handles(type))
        return std::nullopt;
    // Row requests carry the user in portfoliodetailparam, the others in portfolioinfoparam, so
    // the type decides where to look when asUser is empty.
    const bool rowsRequest = type == pb::PortfolioDetailParamUpdateMsg || type == pb::PortfolioDetailParamQueryMsg;
    const QString user = !asUser.isEmpty() ? asUser
        : rowsRequest ? text(request.portfoliodetailparam().userparam().username())
                      : text(request.portfolioinfoparam().userparam().username());
    // The reply already has its type and defaults; the branches below add data or a refusal, and
    // on success leave the return code as it came.
    std::optional<KalMessage> reply = defaultTradeReply(request);
    if (!reply)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    // A refusal keeps the reply's type and only sets code 1 and the text, so the client still gets
    // the answer it waits for.
    auto refuse = [&](pm::Reply *r, const char *why) {
        r->set_retcode(1);
        r->set_reterrorinfo(why);
    };
    if (type == pb::PortfolioInfoParamQueryMsg) {
        pm::PortfolioInfoReply *r = reply->mutable_portfolioinforeply();
        // operator[] gives an unknown user an empty list, so the reply then holds no baskets and
        // is not a refusal.
        for (const Basket &b : m_baskets[user]) {
            pm::PortfolioInfo *info = r->add_portfolioinfo();
            info->set_portfolioid(utf8(b.id));
            info->set_portfolioname(utf8(b.name));
            // Parent and type are the same for every basket, since Basket stores neither.
            info->set_parentid("0");
            info->set_typeid_(1);
        }
        return reply;
    }
    if (type == pb::PortfolioDetailParamQueryMsg) {
        const pm::PortfolioDetailParam &param = request.portfoliodetailparam();
        pm::PortfolioDetailReply *r = reply->mutable_portfoliodetailreply();
        const Basket *b = find(user, text(param.portfolioid()));
        if (!b) {
            // Set by hand because refuse takes a pm::Reply and this is a PortfolioDetailReply.
            r->set_retcode(1);
            r->set_reterrorinfo("组合不存在");
            return reply;
        }
        for (const BasketRow &row : b->rows)
            fill(r->add_portfoliodetail(), b->id, row);
        return reply;
    }
    // Add, rename, delete and row updates all answer in portfolioreply.
    pm::Reply *r = reply->mutable_portfolioreply();
    if (type == pb::PortfolioDetailParamUpdateMsg) {
        const pm::PortfolioDetailParam &param = request.portfoliodetailparam();
        Basket *b = find(user, text(param.portfolioid()));
        if (!b) {
            refuse(r, "组合不存在");
            return reply;
        }
        // An update replaces the whole row set, it does not merge: saving two rows over ten leaves
        // two, and saving none empties the basket.
        b->rows.clear();
        for (const pm::PortfolioDetail &d : param.portfoliodetail()) {
            b->rows.append({ text(d.securityid()), text(d.securityname()), d.marketid(), d.qty(), d.absoluteweight(),
                d.relativeweight() });
        }
        return reply;
    }
    const pm::PortfolioInfoParam &param = request.portfolioinfoparam();
    if (type == pb::PortfolioInfoParamAddMsg) {
        const QString name = text(param.portfolioinfo().portfolioname());
        std::vector<Basket> &list = m_baskets[user];
        // Names are unique within one user's list and compared exactly; two users may use the same
        // name.
        if (name.isEmpty() || std::any_of(list.begin(), list.end(), [&](const Basket &b) { return b.name == name; })) {
            refuse(r, "组合名称为空或已存在");
            return reply;
        }
        // Appended directly, since addBasket would wait for the mutex held here. The new id is not
        // written to the reply; the list request returns it.
        list.push_back({ QString::number(m_nextId++), name, {} });
        return reply;
    }
    if (type == pb::PortfolioInfoParamUpdateMsg) {
        // A rename takes the id from the nested portfolioinfo, while a delete takes it from the
        // param itself.
        Basket *b = find(user, text(param.portfolioinfo().portfolioid()));
        const QString name = text(param.portfolioinfo().portfolioname());
        if (!b || name.isEmpty()) {
            refuse(r, "组合不存在或名称为空");
            return reply;
        }
        // Only the name changes; id, rows and place in the list stay.
        b->name = name;
        return reply;
    }
    // Delete: the request's own id names the basket.
    std::vector<Basket> &list = m_baskets[user];
    const QString id = text(param.portfolioid());
    const auto it = std::find_if(list.begin(), list.end(), [&](const Basket &b) { return b.id == id; });
    if (it == list.end()) {
        refuse(r, "组合不存在");
        return reply;
    }
    // Erasing keeps the order of the remaining baskets.
    list.erase(it);
    return reply;
}

} // namespace vexgateway
