#pragma once

// Stored copies of the replies that blocking requests wait for. Each holds the reply record with its list
// pointers cleared and its own copies of the lists; a new reply replaces the whole holder, so a caller that
// took the previous holder keeps reading valid data.

#include "TradeRecords.h"

#include <array>
#include <cstring>
#include <vector>

namespace StoredReplies {

template <typename Record> struct Plain
{
    Record record {};
};

struct Login
{
    TSLoginReplyField record {};
    std::vector<TSFundAccountField> accounts;
    std::vector<TSFuncField> funcs;
};

struct FuncList
{
    TSQueryFuncListReplyField record {};
    std::vector<TSFuncField> funcs;
};

struct FundAccLogin
{
    TSFundAccLoginReplyField record {};
    std::vector<TSStockAccountField> stockAccounts;
};

struct SecurityInfo
{
    TSQueryMdcSecurityInfoReplyField record {};
    std::vector<TSMdcSecurityInfoField> items;
};

struct PortfolioInfo
{
    TSPortfolioInfoReplyField record {};
    std::vector<TSPortfolioInfoField> items;
};

struct PortfolioDetail
{
    TSPortfolioDetailReplyField record {};
    std::vector<TSPortfolioDetailField> items;
};

struct PortfolioInstance
{
    TSPortfolioInstanceReplyField record {};
    std::vector<TSPortfolioInstanceField> instances; // detail pointers cleared
    std::vector<std::vector<TSPortfolioInstanceDetailField>> details; // one list per instance
    std::vector<std::array<char, sizeof(TSInstanceIdSlot)>> ids;
};

// The items of a gateway list; empty for a null pointer or a count below 1.
template <typename Item, typename Count> std::vector<Item> copyList(const Item *items, Count count)
{
    if (!items || count <= 0)
        return {};
    return std::vector<Item>(items, items + count);
}

// A caller-owned array (new[]) of the items; null when there are none.
template <typename Item> Item *newArray(const std::vector<Item> &items)
{
    if (items.empty())
        return nullptr;
    Item *array = new Item[items.size()];
    std::memcpy(static_cast<void *>(array), items.data(), items.size() * sizeof(Item));
    return array;
}

} // namespace StoredReplies
