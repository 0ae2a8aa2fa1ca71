/*
 * Each builder starts from a zeroed struct, copies texts through setText and casts plain int codes
 * to the gateway enums. Fields without an argument stay zero or take a fixed default, and tests
 * overwrite them on the returned copy.
 */
#pragma once

// Small builders of the gateway records the store keeps, so each test states only the fields it is about.

#include "VexBusinessRecords.h"

#include <QByteArray>
#include <QString>

#include <cstring>

// Text longer than the field is cut so that a terminator always remains: a field of 8 keeps 7
// bytes. Clearing the whole field first removes the tail of a longer earlier text.
template <std::size_t N> inline void setText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), qMin<std::size_t>(N - 1, static_cast<std::size_t>(text.size())));
}

inline TSEntrustEntityField makeOrder(
    const QByteArray &account, const QByteArray &entrustNo, int status, double cumQty = 0, int externFlag = 1)
{
    TSEntrustEntityField order {};
    setText(order.custId, account);
    setText(order.entrustNo, entrustNo);
    order.ordStatus = static_cast<TSOrderStatusEnum>(status);
    order.cumQty = cumQty;
    // The default of 1 has bit 0 set, which an order needs to be listed as unfinished.
    order.externFlag = externFlag;
    order.marketCode = static_cast<TSMarketCodeEnum>(101);
    setText(order.securityCode, "600000");
    return order;
}

inline TSExecutionEntityField makeDeal(const QByteArray &account, const QByteArray &dealNo, const QByteArray &entrustNo,
    double price, double quantity, double amount)
{
    TSExecutionEntityField deal {};
    setText(deal.custId, account);
    setText(deal.dealNo, dealNo);
    setText(deal.entrustNo, entrustNo);
    deal.dealPrice = price;
    deal.dealQuantity = quantity;
    // The amount is taken as given and not computed from price and quantity.
    deal.dealAmount = amount;
    return deal;
}

inline TSShareEntityField makeShare(const QByteArray &account, const QByteArray &code, int market = 101)
{
    TSShareEntityField share {};
    setText(share.fundAccount, account);
    setText(share.securityCode, code);
    share.marketCode = static_cast<TSMarketCodeEnum>(market);
    return share;
}

inline TSAlgoTaskEntityField makeAlgoTask(
    const QByteArray &account, int taskNo, int status, double cumQty = 0, qint64 transactTime = 0)
{
    TSAlgoTaskEntityField task {};
    setText(task.fundAccount, account);
    task.algoTaskNo = taskNo;
    task.taskStatus = static_cast<TSAlgoTaskStatusEnum>(status);
    task.cumQty = cumQty;
    task.transactTime = transactTime;
    return task;
}

inline VexKalFund makeFund(const QByteArray &account, int systemType = 0)
{
    VexKalFund fund {};
    setText(fund.fundAccount, account);
    fund.SystemType = systemType;
    return fund;
}

// Ids "<prefix>0000", "<prefix>0001", ... sort in the order they are made.
inline QByteArray numberedId(const char *prefix, int n)
{
    // Padding never shortens a number, so 3 gives "0003" but 10000 gives five digits. The sort
    // order therefore holds up to 9999.
    return QByteArray(prefix) + QByteArray::number(n).rightJustified(4, '0');
}
