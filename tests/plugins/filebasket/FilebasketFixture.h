#pragma once

// Shared pieces of the file-order tests: the store seeded with one ordinary and one credit fund account, their
// stock accounts, the login user and algo tasks; another program's hold of a result file's lock.

#include <RecordText.h>
#include <VexBusinessData.h>
#include <upload/FileOrderRecords.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fbtest {

// Another program holding a file's lock (flock) until release() or its end.
class OutsideLock
{
public:
    OutsideLock() = default;
    ~OutsideLock() { release(); }
    OutsideLock(const OutsideLock &) = delete;
    OutsideLock &operator=(const OutsideLock &) = delete;

    // Whether the lock is now held: the file is there and no one else holds its lock.
    bool take(const QString &path)
    {
        release();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            release();
        return held();
    }
    bool held() const { return m_fd >= 0; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

constexpr const char *kSpot = "10880001";
constexpr const char *kCredit = "98800003";
constexpr const char *kSpotShanghai = "A100000001";
constexpr const char *kSpotShenzhen = "0100000001";
constexpr const char *kCreditShanghai = "E900000003";
constexpr const char *kTrader = "trader01";

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

template <std::size_t N> QString textOf(const char (&member)[N])
{
    return QString::fromUtf8(member, int(RecordText::length(member)));
}

inline void addFundAccount(const QByteArray &account, const QByteArray &assetProp)
{
    TSFundAccountField record {};
    setText(record.FundAccount, account);
    setText(record.AssetProp, assetProp);
    VexBusinessData::GetInstance()->AddFundAccount(record);
}

inline void addStockAccount(const QByteArray &fundAccount, const QByteArray &stockAccount, int market)
{
    TSStockAccountField account {};
    setText(account.StockAccount, stockAccount);
    setText(account.FundAccount, fundAccount);
    account.ExchangeType = market;
    VexBusinessData::GetInstance()->AddStockAccounts(QString::fromLatin1(fundAccount), &account, 1);
}

inline void addAlgoTask(const QByteArray &fundAccount, int taskNo, const QByteArray &algoName)
{
    TSAlgoTaskEntityField task {};
    setText(task.fundAccount, fundAccount);
    task.algoTaskNo = taskNo;
    setText(task.strategyName, algoName);
    setText(task.securityCode, "600000");
    task.marketCode = TSMarketCode_XSHG;
    task.entrustPrice = 10.5;
    task.entrustQuantity = 1000;
    task.side = TSSide_BUY;
    task.orderType = TSOrderType_LIMIT;
    task.timeStart = 1700000000;
    task.timeEnd = 1700003600;
    setText(task.strategyParam, "TimeStart&&1700000000||TimeEnd&&1700003600||PartRate&&0.100||MinAmount&&0.000");
    task.transactTime = 1;
    VexBusinessData::GetInstance()->AddKalAlgTask(task);
}

// One ordinary and one credit account with their stock accounts, and the login user.
inline void seedStore()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->ClearAll();
    addFundAccount(kSpot, "0");
    addFundAccount(kCredit, "7");
    addStockAccount(kSpot, kSpotShanghai, 101);
    addStockAccount(kSpot, kSpotShenzhen, 102);
    addStockAccount(kCredit, kCreditShanghai, 101);
    TSTradingUserInfoField user {};
    setText(user.UserName, kTrader);
    store->SetLoginAccount(user);
}

} // namespace fbtest
