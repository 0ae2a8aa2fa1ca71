// The demo market's money moves: bank-securities transfers into and out of the centralised counter, and
// allocations between an account's counters.

#include "DemoMarket.h"
#include "DemoStateJson.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace demo {

// The Shanghai share of the balance less its own frozen money, capped by available() for the whole
// account and never below zero. With shanghaiPart 600, shanghaiFrozen 100 and available() 400 the
// result is 400, not 500.
qint64 Account::shanghaiAvailable() const
{
    return std::max<qint64>(0, std::min(shanghaiPart - shanghaiFrozen, available()));
}

// Shenzhen has no fields of its own: its share is what the balance leaves beside shanghaiPart, and
// its frozen money is what frozen leaves beside shanghaiFrozen. Balance 1000, shanghaiPart 600,
// frozen 300 and shanghaiFrozen 100 give 400 - 200 = 200, if available() is no lower.
qint64 Account::shenzhenAvailable() const
{
    return std::max<qint64>(0, std::min(balance - shanghaiPart - (frozen - shanghaiFrozen), available()));
}

namespace {

// Serial 12 with prefix "B" becomes "B12". Bank transfers and allocations draw from one counter,
// so the number alone differs between them too. The time runs to milliseconds without separators:
// 09:30:05.007 is "093005007".
void stamp(TransferRecord &record, qint64 serial, const char *prefix)
{
    const QTime now = QTime::currentTime();
    record.serialNo = QString::fromLatin1(prefix) + QString::number(serial);
    record.date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    record.time = now.toString(QStringLiteral("HHmmsszzz"));
}

} // namespace

TransferResult DemoMarket::bankTransfer(const BankTransferRequest &request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Declared after the lock, so it is destroyed first, with the mutex still held. Keep this
    // order.
    const JournalScope journal { *this };
    TransferResult result;
    // A reference into the result: whatever is filled in here reaches the caller on every return,
    // refusals included.
    TransferRecord &record = result.record;
    record.fundAccount = request.fundAccount;
    record.category = request.category;
    record.amount = request.amount;
    // No bank has a longer code: the refusal lists what the record can keep of it.
    record.bankCode = request.bankCode.left(statejson::kMaxText);
    stamp(record, m_nextTransfer++, "B");

    const auto it = m_accounts.find(request.fundAccount);
    if (it == m_accounts.end()) {
        result.errorText = QStringLiteral("资金账号不属于当前用户");
        return result; // not listed: the account is not ours
    }
    Account &account = *it;
    const auto bank = std::find_if(
        account.banks.cbegin(), account.banks.cend(), [&](const BankAccount &b) { return b.code == request.bankCode; });
    // Filled in before the checks, so that a refusal for a wrong password or amount still names
    // the bank.
    if (bank != account.banks.cend()) {
        record.bankName = bank->name;
        record.bankAccount = bank->account;
    }
    // The first failing check gives the error text. Category 1 brings money in and needs the bank
    // password; category 2 takes it out and needs the fund password and enough in central. Taking
    // out exactly what is there passes.
    if (bank == account.banks.cend())
        result.errorText = QStringLiteral("银行账户不存在");
    else if (request.category != 1 && request.category != 2)
        result.errorText = QStringLiteral("转账方向错误");
    else if (request.amount <= 0)
        result.errorText = QStringLiteral("转账金额必须大于0");
    else if (request.category == 1 && request.bankPassword != bankPassword())
        result.errorText = QStringLiteral("银行密码错误");
    else if (request.category == 2 && request.fundPassword != fundPassword())
        result.errorText = QStringLiteral("资金密码错误");
    else if (request.category == 2 && account.central < request.amount)
        result.errorText = QStringLiteral("可取资金不足");

    if (result.errorText.isEmpty()) {
        account.central += request.category == 1 ? request.amount : -request.amount;
        result.accepted = true;
        // The money has moved and the record counts as done even for this amount; the flag only
        // tells the caller to leave the request without a reply.
        result.unanswered = request.amount == kUnansweredAmount;
        record.status = 2;
        // Copied after the change, so it carries the new central amount. Positions are dropped
        // from the copy only.
        result.account = account;
        result.account.positions.clear();
    } else {
        record.status = 3;
        record.errorText = result.errorText;
    }
    // Refused transfers are listed as well, with status 3 and their error text.
    m_bankTransfers << record;
    touchAccount(account.fundAccount);
    ++m_revision;
    return result;
}

// Category 3 moves money from central to the balance, 4 moves it back, and 5 shifts it between the
// two market parts, with `market` naming the side that gives. Only accounts with partitionType 2
// keep parts.
TransferResult DemoMarket::allocate(const QString &fundAccount, int category, int market, qint64 amount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const JournalScope journal { *this };
    TransferResult result;
    TransferRecord &record = result.record;
    record.fundAccount = fundAccount;
    record.category = category;
    record.market = market;
    record.amount = amount;
    stamp(record, m_nextTransfer++, "T");

    const auto it = m_accounts.find(fundAccount);
    if (it == m_accounts.end()) {
        result.errorText = QStringLiteral("资金账号不属于当前用户");
        return result;
    }
    Account &a = *it;
    const bool parts = a.partitionType == 2;
    const bool shanghai = market == 101;
    // What the out side can give.
    qint64 source = 0;
    // Combinations not handled here leave source at 0. The direction check below comes before the
    // funds check, so they are reported as a wrong direction and not as missing money.
    if (category == 3)
        source = a.central;
    else if (category == 4)
        source = parts ? (shanghai ? a.shanghaiAvailable() : a.shenzhenAvailable()) : a.available();
    else if (category == 5 && parts)
        source = shanghai ? a.shanghaiAvailable() : a.shenzhenAvailable();

    if (amount <= 0)
        result.errorText = QStringLiteral("调拨金额必须大于0");
    else if (category < 3 || category > 5 || (category == 5 && !parts) || (market != 101 && market != 102))
        result.errorText = QStringLiteral("调拨方向错误");
    else if (source < amount)
        result.errorText = QStringLiteral("可调拨资金不足");

    if (result.errorText.isEmpty()) {
        // Only shanghaiPart needs adjusting: raising the balance alone raises the Shenzhen share,
        // which is derived from it.
        if (category == 3) {
            a.central -= amount;
            a.balance += amount;
            if (parts && shanghai)
                a.shanghaiPart += amount;
        } else if (category == 4) {
            a.central += amount;
            a.balance -= amount;
            if (parts && shanghai)
                a.shanghaiPart -= amount;
        } else {
            // The balance stays as it is. With balance 1000 and shanghaiPart 600, moving 100 out
            // of market 101 leaves 500 on each side.
            a.shanghaiPart += shanghai ? -amount : amount;
        }
        result.accepted = true;
        record.status = 2;
        result.account = a;
        result.account.positions.clear();
    } else {
        record.status = 3;
        record.errorText = result.errorText;
    }
    m_allocations << record;
    touchAccount(a.fundAccount);
    ++m_revision;
    return result;
}

// Returns copies in the order they were recorded, accepted and refused alike; an unknown account
// gives an empty list.
QVector<TransferRecord> DemoMarket::bankTransfers(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<TransferRecord> out;
    std::copy_if(m_bankTransfers.cbegin(), m_bankTransfers.cend(), std::back_inserter(out),
        [&](const TransferRecord &r) { return r.fundAccount == fundAccount; });
    return out;
}

QVector<TransferRecord> DemoMarket::allocations(const QString &fundAccount) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<TransferRecord> out;
    std::copy_if(m_allocations.cbegin(), m_allocations.cend(), std::back_inserter(out),
        [&](const TransferRecord &r) { return r.fundAccount == fundAccount; });
    return out;
}

} // namespace demo
