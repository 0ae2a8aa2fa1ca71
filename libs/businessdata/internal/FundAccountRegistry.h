/*
 * Holds the identity behind a login together with its fund accounts, stock accounts and function
 * lists. Whole records are added first and single properties set afterwards, while queries find
 * accounts by id, property or market. Each call locks for itself, so an account seen by one call
 * may be gone by the next.
 */
#pragma once

#include "VexBusinessRecords.h"

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <string>

// Who is logged in and with which accounts. Login replies write it on the business logic's threads while the
// pages read it, so every map sits behind one read-write lock.
class FundAccountRegistry
{
public:
    FundAccountRegistry();
    FundAccountRegistry(const FundAccountRegistry &) = delete;
    FundAccountRegistry &operator=(const FundAccountRegistry &) = delete;

    static FundAccountRegistry &instance();

    void setLoginAccount(const TSTradingUserInfoField &user);
    const TSTradingUserInfoField &loginAccount() const { return m_loginUser; }

    void addFundAccount(const TSFundAccountField &account);
    void addFundAccounts(const QList<TSFundAccountField> &accounts);
    QStringList allFundAccounts() const;
    QStringList fundAccountsWithAssetProp(const QByteArray &assetProp) const;
    QStringList ipoFundAccounts() const;
    TSFundAccountField fundAccountById(const QString &fundAccount) const;
    // Yields 0 or 7 when AssetProp is exactly that digit, and 999 for other properties and unknown
    // accounts alike.
    int fundAccountType(const QString &fundAccount) const;
    bool isExistFundAccount(const QString &fundAccount) const;
    void setFundAccountInfo(const QString &fundAccount, int counterType);
    void setFundAccountLoginStatus(const QString &fundAccount, bool loggedIn, const QString &info);
    void setFundAccountProp(const QString &fundAccount, int prop);
    // Leaves *prop untouched when it returns false.
    bool fundAccountProp(const QString &fundAccount, int *prop) const;

    void addStockAccounts(const QString &fundAccount, const TSStockAccountField *accounts, int count);
    QList<TSStockAccountField> stockAccounts(const QString &fundAccount, int market) const;
    int stockAccountMarket(const QString &stockAccount) const;

    void setUserFuncs(const QList<TSFuncField> &funcs);
    void userFuncs(QList<TSFuncField> &out) const;
    void setUserFuncList(const QList<TSFuncField> &funcs);
    void userFuncList(QList<TSFuncField> &out) const;

    // Empties the fund accounts and the login functions.
    void clear();

private:
    mutable QReadWriteLock m_lock;
    TSTradingUserInfoField m_loginUser;
    QMap<QString, TSFundAccountField> m_fundAccounts;
    // Keyed by fund account, underscore and exchange type, so a fund account has at most one stock
    // account per market.
    QMap<QString, TSStockAccountField> m_stockAccounts;
    QList<TSFuncField> m_loginFuncs;
    // Independent of m_loginFuncs: setting one list leaves the other as it was.
    QList<TSFuncField> m_funcList;
};
