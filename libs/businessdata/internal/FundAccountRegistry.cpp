/*
 * Keeps the login user, the fund accounts, their stock accounts and two function lists in one
 * shared object. Fund accounts are added as whole records first; the setters for a single property
 * then change a record that is present and silently ignore an unknown account, so adding has to
 * come before setting. The queries here take the read lock and return values or copies, which stay
 * valid when the maps change afterwards.
 */
#include "internal/FundAccountRegistry.h"

#include "internal/FieldText.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

FundAccountRegistry::FundAccountRegistry()
    : m_loginUser {}
{
}

FundAccountRegistry &FundAccountRegistry::instance()
{
    // Built on the first call; the language guarantees that threads racing for that call get the
    // same, fully constructed object.
    static FundAccountRegistry registry;
    return registry;
}

void FundAccountRegistry::setLoginAccount(const TSTradingUserInfoField &user)
{
    QWriteLocker lock(&m_lock);
    m_loginUser = user;
}

void FundAccountRegistry::addFundAccount(const TSFundAccountField &account)
{
    const QString key = recordText(account.FundAccount);
    QWriteLocker lock(&m_lock);
    // An existing record is replaced as a whole, so values set earlier, such as the login status
    // or the counter type, give way to those in the new record.
    m_fundAccounts.insert(key, account);
}

void FundAccountRegistry::addFundAccounts(const QList<TSFundAccountField> &accounts)
{
    // The lock is taken anew for each account, so a reader may see part of the list. Holding it
    // around the loop would deadlock, because addFundAccount() takes the same non-recursive lock.
    for (const TSFundAccountField &account : accounts)
        addFundAccount(account);
}

QStringList FundAccountRegistry::allFundAccounts() const
{
    QReadLocker lock(&m_lock);
    return m_fundAccounts.keys();
}

QStringList FundAccountRegistry::fundAccountsWithAssetProp(const QByteArray &assetProp) const
{
    QStringList result;
    QReadLocker lock(&m_lock);
    for (auto it = m_fundAccounts.cbegin(); it != m_fundAccounts.cend(); ++it) {
        // Compares the whole text, so "0" does not match "07".
        if (recordBytes(it->AssetProp) == assetProp)
            result.append(it.key());
    }
    return result;
}

QStringList FundAccountRegistry::ipoFundAccounts() const
{
    QStringList result;
    QReadLocker lock(&m_lock);
    for (auto it = m_fundAccounts.cbegin(); it != m_fundAccounts.cend(); ++it) {
        const int counter = static_cast<int>(it->counterType);
        // Accepts 1 and the range 5 to 10 with both ends; 0, 2 to 4 and 11 are left out.
        if (counter == 1 || (counter >= 5 && counter <= 10))
            result.append(it.key());
    }
    return result;
}

TSFundAccountField FundAccountRegistry::fundAccountById(const QString &fundAccount) const
{
    QReadLocker lock(&m_lock);
    auto it = m_fundAccounts.constFind(fundAccount);
    // An unknown account yields a value-initialised record, not an error; isExistFundAccount()
    // tells the two cases apart.
    return it == m_fundAccounts.constEnd() ? TSFundAccountField {} : it.value();
}

int FundAccountRegistry::fundAccountType(const QString &fundAccount) const
{
    QReadLocker lock(&m_lock);
    auto it = m_fundAccounts.constFind(fundAccount);
    if (it == m_fundAccounts.constEnd())
        return 999;
    // Asked once per order push: the one-character texts are read in place rather than copied out first.
    const char(&prop)[sizeof it->AssetProp] = it->AssetProp;
    // Keeps the read of prop[1] below inside the array should the field ever shrink.
    static_assert(sizeof prop >= 2, "a one-character text and its terminator");
    // The terminator check demands exactly one character: "0" gives 0, while "01" falls through to
    // 999.
    if (prop[1] == '\0' && prop[0] == '0')
        return 0;
    if (prop[1] == '\0' && prop[0] == '7')
        return 7;
    return 999;
}

bool FundAccountRegistry::isExistFundAccount(const QString &fundAccount) const
{
    QReadLocker lock(&m_lock);
    return m_fundAccounts.contains(fundAccount);
}

void FundAccountRegistry::setFundAccountInfo(const QString &fundAccount, int counterType)
{
    QWriteLocker lock(&m_lock);
    auto it = m_fundAccounts.find(fundAccount);
    if (it != m_fundAccounts.end())
        it->counterType = static_cast<decltype(it->counterType)>(counterType);
}

void FundAccountRegistry::setFundAccountLoginStatus(const QString &fundAccount, bool loggedIn, const QString &info)
{
    QWriteLocker lock(&m_lock);
    auto it = m_fundAccounts.find(fundAccount);
    // A successful login sticks until the account record is replaced.
    if (it == m_fundAccounts.end() || it->loginStatus)
        return;
    // Failures overwrite one another until a success arrives. After a failure "a", a success "b"
    // and a failure "c", the account is logged in with message "b".
    it->loginStatus = loggedIn;
    copyRecordText(it->loginMessage, info.toUtf8());
}

void FundAccountRegistry::setFundAccountProp(const QString &fundAccount, int prop)
{
    QWriteLocker lock(&m_lock);
    auto it = m_fundAccounts.find(fundAccount);
    if (it != m_fundAccounts.end())
        it->fundAccountProp = prop;
}

bool FundAccountRegistry::fundAccountProp(const QString &fundAccount, int *prop) const
{
    QReadLocker lock(&m_lock);
    auto it = m_fundAccounts.constFind(fundAccount);
    if (it == m_fundAccounts.constEnd())
        return false;
    // A null prop is allowed for callers that only want to know whether the account exists.
    if (prop)
        *prop = it->fundAccountProp;
    return true;
}

void FundAccountRegistry::addStockAccounts(const QString &fundAccount, const TSStockAccountField *accounts, int count)
{
    if (!accounts || count <= 0)
        return;
    QWriteLocker lock(&m_lock);
    for (int i = 0; i < count; ++i) {
        const TSStockAccountField &account = accounts[i];
        QString owner = recordText(account.FundAccount);
        // The owner named in the record wins; the parameter only fills in when the record leaves
        // it empty.
        if (owner.isEmpty())
            owner = fundAccount;
        // Owner "A1" with exchange type 101 gives "A1_101". stockAccounts() builds the same form,
        // so both must change together, and a second record for the same pair replaces the first.
        const QString key = owner + QLatin1Char('_') + QString::number(account.ExchangeType);
        qDebug().noquote() << QStringLiteral("stockAccount key: ") + key;
        m_stockAccounts.insert(key, account);
    }
}

QList<TSStockAccountField> FundAccountRegistry::stockAccounts(const QString &fundAccount, int market) const
{
    // Here -1 means markets 101 and 102 only, so at most two records come back; other markets have
    // to be asked for by number.
    const QStringList markets = market == -1 ? QStringList { QStringLiteral("101"), QStringLiteral("102") }
                                             : QStringList { QString::number(market) };
    QList<TSStockAccountField> result;
    QReadLocker lock(&m_lock);
    for (const QString &m : markets) {
        auto it = m_stockAccounts.constFind(fundAccount + QLatin1Char('_') + m);
        if (it != m_stockAccounts.constEnd())
            result.append(it.value());
    }
    return result;
}

int FundAccountRegistry::stockAccountMarket(const QString &stockAccount) const
{
    const QByteArray wanted = stockAccount.toUtf8();
    QReadLocker lock(&m_lock);
    // The map is keyed by owner and market, so a stock account number can only be found by
    // scanning; the first match in key order decides.
    for (const TSStockAccountField &account : m_stockAccounts) {
        if (recordBytes(account.StockAccount) == wanted)
            return account.ExchangeType;
    }
    return -1;
}

void FundAccountRegistry::setUserFuncs(const QList<TSFuncField> &funcs)
{
    QWriteLocker lock(&m_lock);
    m_loginFuncs = funcs;
}

void FundAccountRegistry::userFuncs(QList<TSFuncField> &out) const
{
    QReadLocker lock(&m_lock);
    // Replaces whatever out held, even when the stored list is empty.
    out = m_loginFuncs;
}

void FundAccountRegistry::setUserFuncList(const QList<TSFuncField> &funcs)
{
    QWriteLocker lock(&m_lock);
    m_funcList = funcs;
}

void FundAccountRegistry::userFuncList(QList<TSFuncField> &out) const
{
    QReadLocker lock(&m_lock);
    out = m_funcList;
}

void FundAccountRegistry::clear()
{
    QWriteLocker lock(&m_lock);
    m_fundAccounts.clear();
    m_loginFuncs.clear();
}
