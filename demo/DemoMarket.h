#pragma once

// The simulated market behind the demo gateway: prices that walk inside their limits, a ten-level book
// regenerated around the last price at each step, the demo user's fund accounts with cash and positions,
// and the orders matched against the book.
//
// Money and prices are whole thousandths of a yuan (see DemoSecurities.h); quantities are what the counter
// counts (shares, fund units, hands of Shanghai bonds and of the repo). Every public function may be called from any
// thread; one lock guards the whole market, so an order and a step never see each other half done.
//
// Order life: accepted orders are NEW; fills make them PARTIAL_FILLED and then FILLED; a cancel or an
// order type that drops its rest makes them CANCELED (nothing filled) or PARTFILLED_PARTCANCELED.
// Checks that fail reject the order before anything is frozen, with the text the client shows.

#include "DemoSecurities.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <mutex>
#include <optional>
#include <random>

namespace demo {

class DemoJournal;

// Wire values of the trade protocol that the market speaks in.
namespace wire {
enum Side {
    Buy = 1,
    Sell = 2,
    SellRepo = 3,
    AntiRepo = 4,
    Subscribe = 9, // a new share or bond subscription: listed with the day's orders, never in the book
    ShortSell = 13,
    MarginBuy = 14,
    SellToRepay = 15,
    BuyToReturn = 16,
    CollateralOut = 19,
    ReturnShares = 20,
    RepayCash = 21,
    CollateralIn = 22
};
enum Status { New = 2, PartialFilled = 7, Filled = 8, PartFilledPartCanceled = 17, Canceled = 18, Rejected = 14 };
enum OrderType {
    Market = 1,
    Limit = 2,
    OwnBest = 3,
    SzRestCancel = 5,
    Best5Cancel = 6,
    SzFillOrKill = 7,
    ShBest5ThenLimit = 8,
    CounterBest = 9,
    MarketThenLimit = 10
};
} // namespace wire

struct Level
{
    qint64 price = 0; // 0: no such level
    qint64 qty = 0;
};

struct Quote
{
    qint64 last = 0;
    qint64 open = 0;
    qint64 high = 0;
    qint64 low = 0;
    qint64 volume = 0; // shares traded since start
    qint64 turnover = 0; // thousandths of a yuan
    qint64 trades = 0;
    Level bids[10];
    Level asks[10];
    qint64 tickQty = 0; // the trade of the latest step
    int tickSide = 0; // 1 buyer-initiated, 2 seller-initiated
    qint64 tickSeq = 0;
};

struct Order
{
    QString entrustNo;
    QString fundAccount;
    QString assetProp;
    QString stockAcc;
    QString code;
    int market = 0;
    int side = 0;
    int orderType = 0;
    qint64 price = 0; // the working limit (market types: the protective limit until they rest)
    qint64 enteredPrice = 0; // as entered
    qint64 qty = 0;
    qint64 cumQty = 0;
    qint64 cumAmount = 0;
    // Sum of fill price × quantity, for the average fill price: a repo's amount is valued at the nominal 100 a
    // piece, so only this keeps its rate. Not saved: a load sums it again from the order's executions.
    qint64 cumPriceQty = 0;
    qint64 frozen = 0; // cash still frozen for the rest of a buy
    int status = wire::New;
    QString kalOrderNo;
    QString clientSeqId;
    QString remark;
    int orderSource = 0;
    int businessType = 0;
    qint64 algoTaskNo = 0; // the algo task a child order works for (0: none)
    int insertTime = 0; // HHmmsszzz
    int cancelTime = 0;
    qint64 sequence = 0;
    QString rejectText; // why the market refused it (a refused order stays in the day's list)
    bool isFinal() const;
    qint64 leftQty() const;
};

struct Execution
{
    QString dealNo;
    QString entrustNo;
    QString fundAccount;
    QString stockAcc;
    QString code;
    QString kalOrderNo;
    int market = 0;
    int side = 0;
    qint64 price = 0;
    qint64 qty = 0;
    qint64 amount = 0;
    int time = 0;
    qint64 sequence = 0;
};

struct Position
{
    QString fundAccount;
    QString assetProp;
    QString stockAcc;
    QString code;
    QString name;
    int market = 0;
    qint64 total = 0;
    qint64 available = 0;
    qint64 initial = 0;
    qint64 cost = 0; // thousandths of a yuan, fees included
};

// A financing (kind 1, opened by margin buys) or short-sale (kind 2, opened by short sells) contract of a
// credit account; repayments raise the repaid figures until nothing is left.
struct Contract
{
    QString serial; // the opening order's number
    QString code;
    int market = 0;
    int kind = 1;
    qint64 openingAmount = 0; // thousandths of a yuan, fees included
    qint64 openingQty = 0;
    qint64 repaidAmount = 0;
    qint64 repaidQty = 0;
    qint64 commission = 0;
    int openingDate = 0; // yyyyMMdd
    // What was repaid of a financing contract on `repaidDay` (yyyyMMdd), by selling securities and in cash.
    int repaidDay = 0;
    qint64 repaidBySaleOnDay = 0;
    qint64 repaidInCashOnDay = 0;
    qint64 amountLeft() const { return openingAmount - repaidAmount; }
    qint64 repaidBySale(int day) const { return repaidDay == day ? repaidBySaleOnDay : 0; }
    qint64 repaidInCash(int day) const { return repaidDay == day ? repaidInCashOnDay : 0; }
    qint64 qtyLeft() const { return openingQty - repaidQty; }
};

struct BankAccount
{
    QString code;
    QString name;
    QString account;
};

struct Account
{
    QString fundAccount;
    QString name;
    QString assetProp; // "0" ordinary, "7" credit
    int counterType = 0; // as on the wire: 5 OST cash, 6 AGW cash, 7 OST credit
    // 1: one fast counter; 2: the fast counter in a Shanghai and a Shenzhen part.
    int partitionType = 1;
    QString shanghaiAccount;
    QString shenzhenAccount;
    // The fast counter (system type 0), which orders use.
    qint64 balance = 0;
    qint64 frozen = 0;
    // What `frozen` holds for Shanghai securities, and for buys to return shares; both follow from the day's
    // working orders, so the state keeps neither.
    qint64 shanghaiFrozen = 0;
    qint64 returnFrozen = 0;
    // Cash that may be spent or withdrawn: the balance less what is frozen and less the proceeds of the open short
    // sales, which the counter keeps for buying the shares back.
    qint64 available() const;
    // Those proceeds, less what working buys to return already hold of them.
    qint64 keptProceeds() const;
    // Partition type 2: the Shanghai part of the fast balance; the rest is Shenzhen's. Each part's available cash
    // is lowered by what working buys of its exchange hold.
    qint64 shanghaiPart = 0;
    qint64 shanghaiAvailable() const;
    qint64 shenzhenAvailable() const;
    // The centralised counter (system type 1), where bank transfers land.
    qint64 central = 0;
    QVector<BankAccount> banks;
    QMap<QString, Position> positions; // by "code.market"
    // Credit accounts: the ordinary account whose holdings are pledged in and out, the financing and
    // short-sale limits, what working margin buys hold of the financing limit, and the contracts.
    QString relatedAccount;
    qint64 fundLimit = 0;
    qint64 stockLimit = 0;
    qint64 creditFrozen = 0;
    QVector<Contract> contracts;
    qint64 financingDebt() const;
    bool isCredit() const { return assetProp == QLatin1String("7"); }
};

// One bank-securities transfer or one allocation between counters, as the records queries list them.
struct TransferRecord
{
    QString fundAccount;
    int category = 0; // 1 bank to securities, 2 back; 3 centralised to fast, 4 back, 5 between the fast parts
    int market = 0; // allocations only
    qint64 amount = 0;
    QString bankCode;
    QString bankName;
    QString bankAccount;
    int status = 2; // 2 accepted, 3 refused
    QString errorText;
    QString serialNo;
    QString date; // yyyyMMdd
    QString time; // HHmmsszzz
};

struct BankTransferRequest
{
    QString fundAccount;
    int category = 0;
    QString bankCode;
    qint64 amount = 0;
    QString bankPassword;
    QString fundPassword;
};

struct TransferResult
{
    bool accepted = false;
    // No reply goes out for this request (the demo's amount for a result the client cannot know).
    bool unanswered = false;
    QString errorText;
    TransferRecord record;
    Account account; // as the move left it, positions left out
};

// What one market operation changed, in the order the pushes should go out.
struct Change
{
    enum Kind { OrderChanged, Filled, FundChanged, PositionChanged };
    Kind kind = OrderChanged;
    Order order;
    Execution execution;
    Account account; // positions left empty
    Position position;
};
using Changes = QVector<Change>;

// One issue on offer today: a new share (security type 2) or a new bond (4). Prices in thousandths of a yuan;
// volumes in shares, or for bonds in hands (Shanghai) and pieces (Shenzhen).
struct NewIssue
{
    QString code;
    QString name;
    int market = 101;
    int securityType = 2;
    qint64 price = 0;
    qint64 maxVolume = 0;
    qint64 minVolume = 0;
    int issueDate = 0; // yyyyMMdd
    bool star() const; // a STAR-board share, subscribed within the STAR quota
};

// An account's subscription quota on one exchange: the ordinary quota and, for Shanghai, the STAR quota.
struct IpoQuota
{
    int market = 101;
    QString stockAccount;
    qint64 quota = 0;
    qint64 starQuota = 0;
};

// Allotment numbers (配号) and winning lots (中签) of the account's subscriptions of earlier days.
struct Allotment
{
    QString code;
    QString name;
    int market = 101;
    QString stockAccount;
    QString date; // yyyyMMdd
    QString startNumber;
    int count = 0;
};

struct WinningLot
{
    QString code;
    QString name;
    int market = 101;
    QString stockAccount;
    QString date; // yyyyMMdd
    QString deductionDate;
    qint64 qty = 0;
    qint64 price = 0; // thousandths of a yuan
};

struct SubscribeResult
{
    bool accepted = false;
    QString errorText;
    QString entrustNo; // accepted subscriptions only
    QString stockAccount;
};

// The most a quantity on the wire may be; one beyond it, or one with a fraction, cannot be counted.
constexpr qint64 kMaxWireQuantity = 1000000000000;

inline QString quantityNotWholeText()
{
    return QStringLiteral("委托数量须为整数且不超过%1").arg(kMaxWireQuantity);
}

struct OrderRequest
{
    QString fundAccount;
    QString code;
    int market = 0;
    int side = 0;
    int orderType = wire::Limit;
    qint64 price = 0;
    qint64 qty = 0;
    QString kalOrderNo;
    QString clientSeqId;
    QString remark;
    int orderSource = 0;
    int businessType = 0;
    qint64 algoTaskNo = 0;
    // The price came finer than a thousandth of a yuan (`price` holds it rounded): off every step.
    bool priceOffTick = false;
    // The quantity came with a fraction, beyond kMaxWireQuantity or not a number (`qty` holds -1).
    bool qtyNotWhole = false;
};

struct PlaceResult
{
    bool accepted = false;
    QString errorText; // the rejection the client shows
    Order order; // as answered (rejected orders carry their number and texts too)
    Changes changes; // pushes that follow the answer
};

struct CancelResult
{
    bool accepted = false;
    QString errorText;
    QString cancelNo;
    Order order;
    Changes changes;
};

// An algo task of the demo's algo service (DemoAlgoTasks works them); the market keeps them with the orders they
// sent, so that a restart finds both. Wire values of the algo protocol:
namespace algo {
enum Status {
    Running = 2,
    PendingCancel = 4,
    Filled = 8,
    Expired = 9,
    Rejected = 14,
    Canceled = 18,
    Suspended = 19,
    SuspendedWithChild = 20 // paused, its child orders cancelled
};
enum Operation { Cancel = 2, ChangeParam = 3, Resume = 4, Suspend = 5, SuspendWithChild = 6 };
} // namespace algo

struct AlgoTaskRequest
{
    QString fundAccount;
    QString code;
    int market = 0;
    int side = 0;
    int orderType = wire::Market; // wire::Limit: `price` is the limit; 0 (not given) works as a market task
    qint64 price = 0;
    qint64 qty = 0;
    QString strategy;
    QString agent;
    QString params;
    qint64 timeStart = 0; // seconds since the epoch
    qint64 timeEnd = 0;
    QString kalOrderNo;
    QString name;
    int batchNo = 0;
    bool qtyNotWhole = false; // as on an order request
};

struct AlgoTask
{
    int taskNo = 0;
    AlgoTaskRequest request;
    QString stockAcc;
    QString assetProp;
    int status = algo::Running;
    qint64 cumQty = 0;
    qint64 cumAmount = 0; // thousandths of a yuan
    QString remark; // why the last child order was refused, if it was
    qint64 createdMs = 0;
    int slicesSent = 0;
    bool lastSliceSent = false;
    QString workingChild; // entrust number of the child order still working, if any
    QStringList children;
    bool isFinal() const;
    qint64 leftQty() const { return isFinal() ? 0 : request.qty - cumQty; }
    double averagePrice() const; // yuan
};

class DemoMarket
{
public:
    struct Options
    {
        quint32 seed = 20260105;
        // Shares at every book level (0: random whole lots); tests fix it to know the book.
        qint64 levelQty = 0;
        // Standard deviation of one step's move, as a share of the price.
        double volatility = 0.0008;
        // The passwords the demo's bank accounts (transfers into securities) and fund accounts (transfers out)
        // take; settings of the demo program, these are their defaults.
        QString bankPassword = QStringLiteral("73194628");
        QString fundPassword = QStringLiteral("58206431");
    };

    DemoMarket();
    explicit DemoMarket(const Options &options);

    const QVector<SecurityDef> &securities() const { return m_defs; }
    int indexOf(const QString &code, int market) const; // -1 when unknown

    // The demo user's accounts, set up with cash and positions.
    QStringList accountIds() const;
    std::optional<Account> account(const QString &fundAccount) const;
    QVector<Order> orders(const QString &fundAccount) const;
    QVector<Execution> executions(const QString &fundAccount) const;
    std::optional<Order> order(const QString &fundAccount, const QString &entrustNo) const;

    PlaceResult placeOrder(const OrderRequest &request);

    // Bank-securities transfers: into or out of the centralised counter, checked against the account's bank and
    // the bank password (into) or the fund password (out). The amount kUnansweredAmount is carried out but gets
    // no reply. Refused transfers are listed too.
    static constexpr qint64 kUnansweredAmount = 4444440; // 4444.44 yuan
    TransferResult bankTransfer(const BankTransferRequest &request);
    // Allocations between the counters of one account (categories 3, 4 and 5; market 101 or 102 names the
    // fast part of a partition-type-2 account).
    TransferResult allocate(const QString &fundAccount, int category, int market, qint64 amount);
    QVector<TransferRecord> bankTransfers(const QString &fundAccount) const;
    QVector<TransferRecord> allocations(const QString &fundAccount) const;
    // The passwords the demo's bank accounts and fund accounts take.
    QString bankPassword() const { return m_options.bankPassword; }
    QString fundPassword() const { return m_options.fundPassword; }
    CancelResult cancelOrder(const QString &fundAccount, const QString &entrustNo);

    // New shares and bonds. Today's issues of a security type (2 shares, 4 bonds); every account of the demo user
    // may subscribe. A share subscription is refused beyond the account's quota of its board and exchange, a bond
    // one beyond its maximum volume; both below the minimum volume, for an unknown code and for a code the account
    // has already subscribed today. An accepted subscription is one of the day's orders (side 9, status new, at the
    // issue price, with the client's order number), so the order queries and a restart find it; it never fills
    // in the book and cannot be cancelled.
    QVector<NewIssue> newIssues(int securityType) const;
    QVector<IpoQuota> ipoQuotas(const QString &fundAccount) const;
    SubscribeResult subscribe(
        const QString &fundAccount, const QString &code, int market, qint64 qty, const QString &kalOrderNo = QString());
    // Allotment numbers and winning lots dated within [from, to] (yyyyMMdd texts).
    QVector<Allotment> allotments(const QString &fundAccount, const QString &from, const QString &to) const;
    QVector<WinningLot> winningLots(const QString &fundAccount, const QString &from, const QString &to) const;

    // Credit: the stocks that may be bought on margin, sold short and pledged, and the shares the demo
    // lends of each. Short sales are limited besides by the account's lending limit (`stockLimit`) less its
    // short debt; collateral moves out only while the maintenance ratio stays at least kMinRatioAfterMoveOut.
    static constexpr qint64 kLendingLimit = 200000;
    static constexpr double kConvertRate = 0.7;
    static constexpr qint64 kMinRatioAfterMoveOut = 3; // 300%
    QVector<int> creditSubjects() const; // indexes of securities
    // The value of a credit account's open short sales at the walk's last prices.
    qint64 shortDebtValue(const QString &fundAccount) const;

    // A credit account's figures at the walk's last prices (thousandths of a yuan).
    struct CreditFigures
    {
        qint64 marketValue = 0;
        qint64 total = 0; // holdings and cash
        qint64 financingDebt = 0;
        qint64 shortDebt = 0; // the shares owed, at the last prices
        qint64 shortProceeds = 0; // what the open short sales brought in
        qint64 lendingQuota = 0; // the lending limit less the short debt and the short sales working
        qint64 debt() const { return financingDebt + shortDebt; }
        double ratio() const; // total over debt (999 without debt, as counters show it)
    };
    std::optional<CreditFigures> creditFigures(const QString &fundAccount) const;

    // The most an order of `side` may ask for now, as the counter answers the maximum-quantity query: shares or
    // hands, and for a cash repayment (no security) the amount in thousandths of a yuan. `price` 0 takes the up
    // limit for buys and the last price for short sales.
    qint64 maxOrderQty(const QString &fundAccount, const QString &code, int market, int side, qint64 price) const;

    // One step of every security: the walk, a new book, the tick, and the resting orders it reaches.
    Changes step();
    // Puts one security's last price at `last` (clamped to its limits), rebuilds its book around it and
    // matches its resting orders; for tests and for the demo's own scripted moves.
    Changes moveTo(int index, qint64 last);

    Quote quote(int index) const;
    QVector<Quote> quotes() const;

    // An account's holdings at the walk's last prices, its cash and the sum of both (thousandths of a yuan).
    struct Assets
    {
        qint64 marketValue = 0;
        qint64 cash = 0;
        qint64 total = 0;
    };
    std::optional<Assets> assets(const QString &fundAccount) const;

    // The state a restart must keep: cash, positions, the day's orders, executions, transfers, subscriptions and
    // algo tasks and the next numbers, as JSON. Quotes are not kept: the walk starts again from the previous close.
    // `lsn`, when given, takes the last journal line the state holds.
    QByteArray saveState(quint64 *lsn = nullptr) const;
    // Replaces the state with a saved one. A state of an earlier day keeps cash and positions (all of them
    // available again) and drops that day's orders, executions and algo tasks; numbers keep growing. False with a
    // reason, and nothing changed, when the text is not a state this market can take. An algo task record that
    // cannot be taken is left out, its reason in `refused`, and the rest loads. A restored task counts every
    // child order it sent, even one its record had not caught up with.
    bool restoreState(const QByteArray &json, QString *error, QStringList *refused = nullptr);
    // The same with the journal lines written after the state (DemoJournal::read), laid over it first.
    bool restoreState(
        const QByteArray &json, const QVector<QJsonObject> &journal, QString *error, QStringList *refused = nullptr);

    // From now on every operation that changes the kept state hands `journal` one line of what it changed, before
    // its lock is let go, so in the order of the changes (nullptr: none). Set before the market serves anyone.
    void setJournal(DemoJournal *journal);
    DemoJournal *journal() const { return m_journal; }

    // The algo tasks kept, oldest first.
    QVector<AlgoTask> algoTasks() const;
    // Keeps a task as it is now (a number not kept yet adds it).
    void keepAlgoTask(const AlgoTask &task);
    // Above every task number kept so far, today's and those of the states restored.
    qint64 nextAlgoTaskNo() const;
    // Grows with every change of the kept state; a saver compares it with the one it saved.
    quint64 revision() const;

    // Fee rules: commission 0.03% of the amount on every trade (none on the repo), stamp duty 0.05% on
    // share sales; both in thousandths of a yuan, rounded half up.
    static qint64 commission(const SecurityDef &def, qint64 amount);
    static qint64 stampDuty(const SecurityDef &def, int side, qint64 amount);
    // Cash that `qty` moves at a price: price per piece times the pieces counted (ten a hand of Shanghai bonds),
    // and for the repo its face value, 100 yuan a piece, whatever the rate. Holdings are valued the same way.
    static qint64 amountOf(const SecurityDef &def, qint64 price, qint64 qty);
    // The local time of day as the number HHmmsszzz, as orders and executions carry it.
    static int timeOfDay();

private:
    void setUpAccounts();
    void rebuildBook(int index);
    void walk(int index);
    void matchResting(int index, Changes &changes);
    // Fills `order` against the book of its security up to `levels` levels; returns the quantity filled.
    qint64 match(Order &order, int levels, Changes &changes);
    qint64 fillableQty(const Order &order, int levels) const;
    void fill(Order &order, qint64 price, qint64 qty, Changes &changes);
    void finishRest(Order &order, int status, Changes &changes);
    void pushAccount(const Account &account, Changes &changes) const;
    void pushPosition(const Position &position, Changes &changes) const;
    // Under the lock: what working orders of `account` sell short at their prices, its short debt, its figures.
    qint64 shortSalesWorking(const Account &account) const;
    qint64 shortDebtOf(const Account &account) const;
    CreditFigures creditFiguresOf(const Account &account) const;
    qint64 marketValueOf(const Account &account) const;
    // How much of a holding may move out of a credit account keeping its maintenance ratio (all without debt).
    qint64 collateralOutRoom(const Account &credit, const QString &code, int market) const;
    QString rejectReason(const OrderRequest &request, int index, const Account &account, qint64 *workingPrice) const;
    // Orders that the counter carries out at once, without the book: collateral moves and direct repayments.
    void placeDirect(Order &order, Account &account, PlaceResult &result);
    void keepRefused(Order &order, const QString &reason);
    // Lists an order among the day's without working it (refused orders, subscriptions).
    void appendOrder(const Order &order);
    // What a fill of a credit side does to the account besides cash and position.
    void openContract(Account &account, const Order &order, qint64 amount, qint64 qty, qint64 fee);
    // `bySale`: from the proceeds of a sale to repay, else a cash repayment.
    qint64 repayFinancing(Account &account, qint64 amount, bool bySale);
    qint64 returnShares(Account &account, const QString &code, int market, qint64 qty);
    // The algo tasks' records of the state file; both run under the lock.
    QJsonArray saveAlgoTasks() const;
    static QJsonObject algoTaskRecord(const AlgoTask &task);
    QVector<AlgoTask> readAlgoTasks(const QJsonValue &records, const QMap<QString, Account> &accounts,
        const QVector<Order> &orders, QStringList *refused) const;

    Options m_options;
    const QVector<SecurityDef> &m_defs;
    mutable std::mutex m_mutex;
    std::mt19937 m_rng;
    QVector<Quote> m_quotes;
    QMap<QString, Account> m_accounts;
    QVector<Order> m_orders; // every order, in arrival order
    QHash<QString, int> m_orderIndex; // "account/entrustNo" -> index in m_orders
    QVector<QVector<int>> m_resting; // per security: indexes of orders still working, oldest first
    QVector<Execution> m_executions;
    QVector<TransferRecord> m_bankTransfers;
    QVector<TransferRecord> m_allocations;
    QHash<QString, QString> m_subscriptions; // "account/code.market" -> entrust number
    qint64 m_nextTransfer = 700001;
    qint64 m_nextEntrust = 100001;
    qint64 m_nextDeal = 500001;
    qint64 m_nextCancel = 900001;
    qint64 m_sequence = 0;
    QVector<AlgoTask> m_algoTasks;
    qint64 m_nextAlgoTask = 1;
    quint64 m_revision = 0;

    // What changed since the last journal line; all under the lock, and only with a journal.
    friend struct JournalScope;
    void touch(const Order &order);
    void touchAccount(const QString &fundAccount);
    void touchContract(const Account &account, int index);
    QJsonObject journalCounters() const;
    void journalChanges();
    void resetJournalMarks();
    DemoJournal *m_journal = nullptr;
    quint64 m_lsn = 0;
    QSet<QString> m_touchedAccounts;
    QSet<QString> m_touchedOrders; // "account/entrustNo"
    QHash<QString, QSet<int>> m_touchedContracts; // by account: indexes into its contracts
    QSet<int> m_touchedTasks;
    QStringList m_touchedSubscriptions;
    int m_journaledExecutions = 0;
    int m_journaledBankTransfers = 0;
    int m_journaledAllocations = 0;
    QJsonObject m_journaledCounters;
};

} // namespace demo
