/*
 * Maps trade side codes to display texts in one shared instance; the map starts empty, so every
 * lookup gives an empty text until init() has run.
 */
#include "CommonInfo.h"

namespace algodesk {

CommonInfo *CommonInfo::GetInstance()
{
    static CommonInfo instance;
    return &instance;
}

CommonInfo::CommonInfo() = default;

CommonInfo::~CommonInfo() = default;

// insert() replaces an existing key, so a repeated call leaves the same entries.
void CommonInfo::init()
{
    sideTexts.insert(1, QStringLiteral("买入"));
    sideTexts.insert(2, QStringLiteral("卖出"));
    sideTexts.insert(13, QStringLiteral("融券卖出"));
    sideTexts.insert(14, QStringLiteral("融资买入"));
    sideTexts.insert(15, QStringLiteral("卖券还款"));
    sideTexts.insert(16, QStringLiteral("买券还券"));
    sideTexts.insert(20, QStringLiteral("直接还券"));
}

QString CommonInfo::getSideText(int side) const
{
    return sideTexts.value(side);
}

} // namespace algodesk
