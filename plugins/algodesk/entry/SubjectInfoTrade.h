#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

namespace algodesk {

// One basket row of the algo desk. Its leading fields match the basket subject record; a fresh record is all
// zeros but for the side (-1). Assigning over an existing row keeps its limit prices, which follow the quote.
struct SubjectInfoTrade
{
    char securityCode[16] = {};
    char securityName[32] = {};
    char extraInfo[32] = {};
    int32_t market = 0;
    int32_t basketQuantity = 0;
    int32_t weight = 0;
    double relativeWeight = 0;
    double preClosePrice = 0;
    double entryUpperLimitPrice = 0;
    double entryLowerLimitPrice = 0;
    double lastPrice = 0;
    double upperLimitPrice = 0;
    double lowerLimitPrice = 0;
    int32_t quoteStatusCode = 0;
    bool checked = false;
    int32_t side = -1;
    uint64_t orderQuantity = 0;
    double limitPrice = 0;
    char algoId[64] = {};

    SubjectInfoTrade() = default;
    SubjectInfoTrade(const SubjectInfoTrade &other) = default;
    SubjectInfoTrade &operator=(const SubjectInfoTrade &other);

    // "code.market", the key of the quote store.
    QString key() const;
    static void setText(char *field, std::size_t size, const QByteArray &text);
};

} // namespace algodesk

Q_DECLARE_METATYPE(algodesk::SubjectInfoTrade)
