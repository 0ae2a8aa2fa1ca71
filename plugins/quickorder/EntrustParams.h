#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The order panel's trading parameters and hot keys: the group "t0para" of the client's settings. The panel holds
// them as its own members and reloads them when the settings page saves.
struct EntrustParams
{
    EntrustParams();

    // Reads the group, writing the defaults of missing keys.
    void load();

    qint64 maxwtsl = 2000; // the largest part of a split order; 0 sends the whole quantity at once
    int zdsxjg = 0;
    int tradeTip = 1; // 1: a confirmation before each order
    int cancelLock = 0;
    int yxmmgp = 1; // 0: the desk may not trade
    int zdsxkwtsl = 1; // 1: the maximum quantities are asked again on each order push
    int swjgzjfswt = 1; // 1: Return in a price field sends once the maximum is answered
    int bljgxsws = 2; // which part of a price is selected for retyping
    double mrgdje = 0; // a fixed buy amount
    int mrgdsl = 500;
    int mcgdsl = 500;
    int mrgdslShen = 500;
    int mcgdslShen = 500;
    double stepprice = 0.01;
    QList<int> reverseRepoCodes;
    int huBondUnit = 0;
    int shenBondUnit = 1;
    int previousHuBondUnit = -1; // the Shanghai bond unit before the last load
    // The most parts one order may be split into ("t0para/maxSplitCount"); values outside 1 to the limit read
    // as the default.
    static constexpr int kDefaultMaxSplitCount = 50;
    static constexpr int kMaxSplitCountLimit = 200;
    int maxSplitCount = kDefaultMaxSplitCount;

    // Hot keys: the key index of each action, 0 for none.
    int refreshFund = -1;
    int changeBuyAndSell = -1;
    int checkOrder = -1;
    int cancelNewestOrder = -1;
    int cancelAllOrder = -1;
    int getSellInfo = -1;
    int getBuyInfo = -1;
    int switchUnfinishedTableAndBuySecurity = -1;
    int changeBuySide = -1;
    int changeSellSide = -1;
    int positionShow = -1;
    int dealShow = -1;
    QHash<int, int> hotKeyActions; // key index -> action
    QHash<int, int> keyIndexByKeyCode; // Qt key -> key index, fixed

    // "securityBSInfo": the quantity proposed for a security, by quote key.
    QHash<QString, int> sellQuantityBySecurity;
    QHash<QString, int> buyQuantityBySecurity;
};
