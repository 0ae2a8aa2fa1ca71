#pragma once

#include <SkinChangeInterface.h>

#include <QColor>
#include <QString>

// Small readers of the skin service shared by the table widgets.
namespace SkinLookup {

inline QColor color(const QString &key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(key));
}

// "darkblue" for the dark skin (kind 0), "lightblue" otherwise.
inline QString folder()
{
    return SkinChangeInterface::getInstance()->skinKind == 0 ? QStringLiteral("darkblue") : QStringLiteral("lightblue");
}

inline QString image(const QString &pattern)
{
    return pattern.arg(folder());
}

} // namespace SkinLookup
