#pragma once

#include "VexCommonGlobal.h"

#include <DetailScheme.h>
#include <TradeRecords.h>

#include <QVariant>

// Cells of the position table for one position record. Market value, floating profit and loss and the profit
// ratio are priced from the latest quote in the store on every call (standard bonds and bond sub-type "05001"
// by fixed rules, Shanghai bonds times 10). Kind 0 uses OrgDataSet (13 columns), kinds 1 and 3 KalDataSet,
// kind 2 CreditDataSet (14 columns). Qt::UserRole of every cell names the row: {"fundAccount", "symbol"}.
class VEXCOMMON_EXPORT PositionDetailDataSet
{
public:
    enum Scheme { Org = 0, Kal = 1, Credit = 2 };

    static QVariant cell(Scheme scheme, const TSShareEntityField &record, int column, int role);
    static QStringList headerList(Scheme scheme);
    // The quote price of a security: the last trade price, or the previous close before the first trade. False
    // when the store has no quote of the security's type.
    static bool quotePrice(const QString &key, int securityType, double &price);

    class VEXCOMMON_EXPORT KalDataSet : public DetailScheme<KalDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return column == 1; }
        static QVariant data(const TSShareEntityField &record, int column, int role)
        {
            return cell(Kal, record, column, role);
        }

    private:
        friend class DetailScheme<KalDataSet>;
        KalDataSet();
        ~KalDataSet() = default;
    };

    class VEXCOMMON_EXPORT CreditDataSet : public DetailScheme<CreditDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return column == 1; }
        static QVariant data(const TSShareEntityField &record, int column, int role)
        {
            return cell(Credit, record, column, role);
        }

    private:
        friend class DetailScheme<CreditDataSet>;
        CreditDataSet();
        ~CreditDataSet() = default;
    };

    class VEXCOMMON_EXPORT OrgDataSet : public DetailScheme<OrgDataSet>
    {
    public:
        bool isSortableColumn(int column) const { return column == 1; }
        static QVariant data(const TSShareEntityField &record, int column, int role)
        {
            return cell(Org, record, column, role);
        }

    private:
        friend class DetailScheme<OrgDataSet>;
        OrgDataSet();
        ~OrgDataSet() = default;
    };
};
