#pragma once

// Stored copies of the replies that blocking requests wait for. Each holds the reply record with its list
// pointers cleared and its own copies of the lists; a new reply replaces the whole holder, so a caller that
// took the previous holder keeps reading valid data.

#include "TradeRecords.h"
#include "VexBizLogic.h"

#include <array>
#include <cstring>
#include <memory>
#include <tuple>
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

// One list of a reply: its pointer and count in the reply record, and the holder's copy of its items.
template <typename Reply, typename Item, typename Count, typename Holder> struct ListMember
{
    Item *Reply::*items;
    Count Reply::*count;
    std::vector<Item> Holder::*copy;
};

template <typename Reply, typename Item, typename Count, typename Holder>
constexpr ListMember<Reply, Item, Count, Holder> list(
    Item *Reply::*items, Count Reply::*count, std::vector<Item> Holder::*copy)
{
    return { items, count, copy };
}

// How a reply is kept: its holder and the lists copied out of it, and what else the holder needs (`finish`).
// A reply without lists is kept as it stands; a reply with list pointers needs a Layout of its own.
template <typename Reply> struct Layout
{
    using Holder = Plain<Reply>;
    static std::tuple<> lists() { return {}; }
    static void finish(Holder &, const Reply &) { }
};

template <typename HolderType> struct ListLayout
{
    using Holder = HolderType;
    template <typename Reply> static void finish(Holder &, const Reply &) { }
};

template <> struct Layout<TSLoginReplyField> : ListLayout<Login>
{
    static auto lists()
    {
        return std::make_tuple(
            list(&TSLoginReplyField::fundAccounts, &TSLoginReplyField::fundAccountCount, &Login::accounts),
            list(&TSLoginReplyField::funcList, &TSLoginReplyField::funcListCount, &Login::funcs));
    }
};

template <> struct Layout<TSQueryFuncListReplyField> : ListLayout<FuncList>
{
    static auto lists()
    {
        return std::make_tuple(
            list(&TSQueryFuncListReplyField::Funcs, &TSQueryFuncListReplyField::count, &FuncList::funcs));
    }
};

template <> struct Layout<TSFundAccLoginReplyField> : ListLayout<FundAccLogin>
{
    static auto lists()
    {
        return std::make_tuple(list(
            &TSFundAccLoginReplyField::StockAccount, &TSFundAccLoginReplyField::count, &FundAccLogin::stockAccounts));
    }
};

template <> struct Layout<TSQueryMdcSecurityInfoReplyField> : ListLayout<SecurityInfo>
{
    static auto lists()
    {
        return std::make_tuple(list(&TSQueryMdcSecurityInfoReplyField::mdcSecurityInfo,
            &TSQueryMdcSecurityInfoReplyField::count, &SecurityInfo::items));
    }
};

template <> struct Layout<TSPortfolioInfoReplyField> : ListLayout<PortfolioInfo>
{
    static auto lists()
    {
        return std::make_tuple(
            list(&TSPortfolioInfoReplyField::portfolioInfo, &TSPortfolioInfoReplyField::count, &PortfolioInfo::items));
    }
};

template <> struct Layout<TSPortfolioDetailReplyField> : ListLayout<PortfolioDetail>
{
    static auto lists()
    {
        return std::make_tuple(list(&TSPortfolioDetailReplyField::portfolioDetail, &TSPortfolioDetailReplyField::count,
            &PortfolioDetail::items));
    }
};

template <> struct Layout<TSPortfolioInstanceReplyField> : ListLayout<PortfolioInstance>
{
    static auto lists()
    {
        return std::make_tuple(list(&TSPortfolioInstanceReplyField::portfolioInstance,
            &TSPortfolioInstanceReplyField::portfolioInstanceCount, &PortfolioInstance::instances));
    }
    // Each instance's detail list and the identifier slots.
    static void finish(PortfolioInstance &copy, const TSPortfolioInstanceReplyField &reply)
    {
        for (TSPortfolioInstanceField &instance : copy.instances) {
            copy.details.push_back(copyList(instance.PortfolioInstanceDetail, instance.count));
            instance.PortfolioInstanceDetail = nullptr;
        }
        if (reply.instanceId && reply.instanceIdCount > 0) {
            for (int32_t i = 0; i < reply.instanceIdCount; ++i) {
                std::array<char, sizeof(TSInstanceIdSlot)> id {};
                std::memcpy(id.data(), reply.instanceId[i], id.size());
                copy.ids.push_back(id);
            }
        }
        copy.record.instanceId = nullptr;
    }
};

// The records are packed, so a list's pointer and count may sit unaligned: they are read and written bytewise.
template <typename Value, typename Record> Value memberValue(const Record &record, Value Record::*member)
{
    Value value;
    std::memcpy(&value, &(record.*member), sizeof value);
    return value;
}

template <typename Item, typename Record> void clearMember(Record &record, Item *Record::*member)
{
    Item *const none = nullptr;
    std::memcpy(&(record.*member), &none, sizeof none);
}

// The kept copy of a reply: the record with its list pointers cleared and the holder's own copies of the lists.
template <typename Reply> std::shared_ptr<typename Layout<Reply>::Holder> keptCopy(const Reply &reply)
{
    auto copy = std::make_shared<typename Layout<Reply>::Holder>();
    copy->record = reply;
    std::apply(
        [&](const auto &...lists) {
            ((((*copy).*lists.copy) = copyList(memberValue(reply, lists.items), memberValue(reply, lists.count)),
                 clearMember(copy->record, lists.items)),
                ...);
        },
        Layout<Reply>::lists());
    Layout<Reply>::finish(*copy, reply);
    return copy;
}

} // namespace StoredReplies

template <typename Reply> void VexBizLogic::storeReply(int code, const Reply &reply)
{
    keepReply(code, StoredReplies::keptCopy(reply));
}
