#pragma once

#include "VexCommonGlobal.h"

#include <DetailScheme.h>
#include <TradeRecords.h>

#include <QVariant>

// Cells of the execution table for one execution record, singly or as a summed row (display type 1). Kind 0
// uses OrgDataSet (16 columns), kinds 1 and 3 KalDataSet, kind 2 CreditDataSet (18 columns each; the credit
// scheme names side 22 its own way and looks orders up among the credit orders).
class VEXCOMMON_EXPORT DealDetailDataSet
{
public:
    enum Scheme { Org = 0, Kal = 1, Credit = 2 };

    static QVariant cell(Scheme scheme, const TSExecutionEntityField &record, int column, int role, int displayType);
    static QStringList headerList(Scheme scheme);

    class VEXCOMMON_EXPORT KalDataSet : public DetailScheme<KalDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return column == 1 || column == 10; }
        static QVariant data(const TSExecutionEntityField &record, int column, int role, int displayType)
        {
            return cell(Kal, record, column, role, displayType);
        }

    private:
        friend class DetailScheme<KalDataSet>;
        KalDataSet();
        ~KalDataSet() = default;
    };

    class VEXCOMMON_EXPORT CreditDataSet : public DetailScheme<CreditDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return column == 1 || column == 10; }
        static QVariant data(const TSExecutionEntityField &record, int column, int role, int displayType)
        {
            return cell(Credit, record, column, role, displayType);
        }

    private:
        friend class DetailScheme<CreditDataSet>;
        CreditDataSet();
        ~CreditDataSet() = default;
    };

    class VEXCOMMON_EXPORT OrgDataSet : public DetailScheme<OrgDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return column == 1 || column == 9; }
        static QVariant data(const TSExecutionEntityField &record, int column, int role, int displayType)
        {
            return cell(Org, record, column, role, displayType);
        }

    private:
        friend class DetailScheme<OrgDataSet>;
        OrgDataSet();
        ~OrgDataSet() = default;
    };
};
