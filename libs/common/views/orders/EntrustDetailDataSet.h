#pragma once

#include "VexCommonGlobal.h"

#include <DetailScheme.h>
#include <TradeRecords.h>

#include <QVariant>

// Cells of the order table: headers, texts (display and tool tip alike), alignment, colours and the raw status
// and time, for one order record. Both schemes have the same 22 columns and the same cells; kinds 1 and 3 use
// KalDataSet, kind 2 CreditDataSet.
class VEXCOMMON_EXPORT EntrustDetailDataSet
{
public:
    enum Column {
        ColCheck = 0,
        ColIndex = 1,
        ColProduct = 2,
        ColCode = 3,
        ColName = 4,
        ColQuantity = 5,
        ColPrice = 6,
        ColSide = 7,
        ColStatus = 8,
        ColDealQuantity = 9,
        ColDealPrice = 10,
        ColFee = 11,
        ColTime = 12,
        ColMarket = 13,
        ColFundAccount = 14,
        ColPriceType = 15,
        ColEntrustNo = 16,
        ColClientOrderNo = 17,
        ColRemark = 18,
        ColAlgoTaskNo = 19,
        ColAccountKind = 20,
        ColTrader = 21,
        ColumnCount = 22
    };

    static QVariant cell(const TSEntrustEntityField &record, int column, int role);
    static bool sortable(int column);

    class VEXCOMMON_EXPORT KalDataSet : public DetailScheme<KalDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return sortable(column); }
        static QVariant data(const TSEntrustEntityField &record, int column, int role)
        {
            return cell(record, column, role);
        }

    private:
        friend class DetailScheme<KalDataSet>;
        KalDataSet();
        ~KalDataSet() = default;
    };

    class VEXCOMMON_EXPORT CreditDataSet : public DetailScheme<CreditDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return sortable(column); }
        static QVariant data(const TSEntrustEntityField &record, int column, int role)
        {
            return cell(record, column, role);
        }

    private:
        friend class DetailScheme<CreditDataSet>;
        CreditDataSet();
        ~CreditDataSet() = default;
    };

    static QStringList headerList();
};
