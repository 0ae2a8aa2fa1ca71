#include "CardBorderZone.h"

Qt::Edges cardBorderEdges(const QPoint &pos, const QSize &size, int band)
{
    const bool left = pos.x() < band;
    const bool right = pos.x() >= size.width() - band;
    const bool top = pos.y() < band;
    const bool bottom = pos.y() >= size.height() - band;
    if (left && top)
        return Qt::LeftEdge | Qt::TopEdge;
    if (right && top)
        return Qt::RightEdge | Qt::TopEdge;
    if (left && bottom)
        return Qt::LeftEdge | Qt::BottomEdge;
    if (right && bottom)
        return Qt::RightEdge | Qt::BottomEdge;
    if (left)
        return Qt::LeftEdge;
    if (right)
        return Qt::RightEdge;
    if (top)
        return Qt::TopEdge;
    if (bottom)
        return Qt::BottomEdge;
    return {};
}
