#pragma once

#include "VexBusinessData.h"

#include <AnswerFieldsQt.h>

// The order of the number as the store holds it: filed under the account as an answer named it, which a gateway may
// pad. The account as given is looked under first, then each other spelling of it.
inline bool storedOrderOfAccount(
    bool credit, const QString &fundAccount, const QString &entrustNo, TSEntrustEntityField &out)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const auto find = [&](const QString &account) {
        return credit ? store->GetKalCreditOrderByOrderID(account, account, entrustNo, out) > 0
                      : store->GetKalOrderByOrderID(account, account, entrustNo, out) > 0;
    };
    if (find(fundAccount))
        return true;
    for (const QString &account : AnswerFields::accountsMeaning(
             fundAccount, store->GetKalOrderAccounts(credit), sizeof TSEntrustEntityField::custId - 1)) {
        if (account != fundAccount && find(account))
            return true;
    }
    return false;
}
