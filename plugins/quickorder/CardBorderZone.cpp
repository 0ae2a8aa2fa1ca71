/*
 * Maps a mouse position to the window edges a press there would drag, and a set of edges to the
 * matching resize cursor. Neither function keeps state, so the result of the first can go straight
 * into the second.
 */
#include "CardBorderZone.h"

Qt::Edges cardBorderEdges(const QPoint &pos, const QSize &size, int band)
{
    const bool left = pos.x() < band;
    // With a width of 100 and a band of 4, x from 96 counts as right and 95 does not. In a window
    // narrower than two bands both sides can match, and left wins because it is tested first.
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

void showBorderCursor(QWidget *widget, Qt::Edges edges)
{
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        widget->setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        widget->setCursor(Qt::SizeBDiagCursor);
    else if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
        widget->setCursor(Qt::SizeHorCursor);
    else if (edges)
        widget->setCursor(Qt::SizeVerCursor);
    else
        widget->unsetCursor();
}
