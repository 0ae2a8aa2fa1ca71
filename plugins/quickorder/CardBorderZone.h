#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <Qt>

// The border band by which a frameless window (a floating quote card, a pop-up of the order panel) is resized: the
// edges that a press at `pos` (relative to the window's frame, `size` its frame size) would drag. Corners win over
// sides; no edges inside the band.
Qt::Edges cardBorderEdges(const QPoint &pos, const QSize &size, int band = 4);

// Shows over `widget` the resize cursor of the edges under the mouse, or its own cursor again outside the band.
void showBorderCursor(QWidget *widget, Qt::Edges edges);
