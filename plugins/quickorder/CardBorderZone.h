#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>

// The border band by which a frameless floating quote card is resized: the edges that a press at `pos` (relative
// to the card's frame, `size` its frame size) would drag. Corners win over sides; no edges inside the band.
Qt::Edges cardBorderEdges(const QPoint &pos, const QSize &size, int band = 4);
