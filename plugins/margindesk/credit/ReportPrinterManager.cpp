/*
 * Lays out a table of texts on printer pages with one common row height. slotPrintDocument first
 * has computeRowHeight derive that height from the longest text of the measured column, then calls
 * paintPage until the rows run out. The row index passed by pointer carries the progress from page
 * to page. m_font is shared working state that the measuring functions change too, so painting
 * sets it again before use.
 */
#include "ReportPrinterManager.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QtDebug>

#include <cmath>

namespace margindesk {

ReportPrinterManager::ReportPrinterManager(QObject *parent)
    : QObject(parent)
{
}

void ReportPrinterManager::setReportFont(double pixelSize, bool bold)
{
    m_font.setFamily(QStringLiteral("宋体"));
    // The size is cut to a whole pixel and kept at 1 or more, because QFont does not accept a
    // pixel size of 0 or less.
    m_font.setPixelSize(qMax(1, int(pixelSize)));
    m_font.setWeight(bold ? 75 : 50);
}

int ReportPrinterManager::fontLineHeight(double pixelSize, bool bold)
{
    setReportFont(pixelSize, bold);
    return QFontMetrics(m_font).height();
}

int ReportPrinterManager::fontTextWidth(const QString &text, double pixelSize, bool bold)
{
    setReportFont(pixelSize, bold);
    return QFontMetrics(m_font).horizontalAdvance(text);
}

// Cuts by character count, not at word breaks. With width 100 and charWidth 12, perLine is 8, so a
// text of 20 characters gives lines of 8, 8 and 4. A width too small for one character gives no
// lines.
QStringList ReportPrinterManager::splitTextToLines(double width, double charWidth, const QString &text)
{
    if (width <= 0 || charWidth <= 0)
        return {};
    const int perLine = int(width / charWidth);
    if (perLine <= 0)
        return {};
    if (text.size() <= perLine)
        return { text };
    QStringList lines;
    for (int at = 0; at < text.size(); at += perLine)
        lines << text.mid(at, perLine);
    return lines;
}

void ReportPrinterManager::computeRowHeight(int column, const QRectF &pageRect)
{
    if (m_rows.isEmpty() || column < 0)
        return;
    QString measured;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QStringList &row = m_rows.at(i);
        // One row without the measured column ends the calculation, and m_rowHeight keeps its
        // earlier value.
        if (column >= row.size())
            return;
        if (i == 0 || row.at(column).size() > measured.size())
            measured = row.at(column);
    }
    const int lineHeight = fontLineHeight(m_fontPixelSize, false);
    // The width of the first character stands for the whole text. If the longest text is empty the
    // width is 0, the split gives no lines and the row height becomes 5.
    const int charWidth = measured.isEmpty() ? 0 : fontTextWidth(measured.left(1), m_fontPixelSize, false);
    const int columns = qMax(1, m_titles.size());
    const double columnWidth = std::trunc((pageRect.width() - 2 * m_sideMargin) / columns);
    m_rowHeight = splitTextToLines(columnWidth, charWidth, measured).size() * lineHeight + 5;
}

void ReportPrinterManager::slotPrintDocument(QPrinter *printer)
{
    m_pagesPrinted = 0;
    computeRowHeight(m_measuredColumn, printer->pageRect(QPrinter::DevicePixel));
    QPainter painter;
    if (!painter.begin(printer))
        return;
    int page = 0;
    int nextRow = 0;
    while (nextRow < m_rows.size()) {
        // QPainter::begin has already opened the first page, so a new one is requested only from
        // the second on.
        if (page > 0 && !printer->newPage()) {
            // Retrying would loop for ever on a printer that has failed.
            qDebug() << "create new page error!";
            break;
        }
        painter.setPen(Qt::black);
        const QMargins margins = printer->pageLayout().marginsPixels(printer->resolution());
        QRectF area = printer->pageRect(QPrinter::DevicePixel);
        area = QRectF(area.x() + margins.left(), area.y() + margins.top(),
            area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
        const int before = nextRow;
        paintPage(&painter, page, area, &nextRow);
        ++page;
        ++m_pagesPrinted;
        // A page that paints no row (a row taller than the page) would never end the run.
        if (nextRow <= before)
            break;
    }
    painter.end();
}

void ReportPrinterManager::paintPage(QPainter *painter, int, QRectF area, int *nextRow)
{
    // Without titles there is one column over the full width, and just the first cell of a row is
    // painted.
    const int columns = qMax(1, m_titles.size());
    const double columnWidth = area.width() / columns;
    setReportFont(m_fontPixelSize, true);
    painter->setFont(m_font);
    const double titleHeight = QFontMetrics(m_font).height() + 5;
    double y = area.top();
    for (int c = 0; c < m_titles.size(); ++c)
        painter->drawText(QRectF(area.left() + c * columnWidth, y, columnWidth, titleHeight),
            Qt::AlignCenter | Qt::TextWordWrap, m_titles.at(c));
    y += titleHeight;
    setReportFont(m_fontPixelSize, false);
    painter->setFont(m_font);
    // A height of at least 1 makes y advance with each row, even when m_rowHeight is still 0.
    const double height = qMax(1.0, m_rowHeight);
    // Only whole rows are painted. In an area of height 100 with a title of 20 and rows of 30,
    // rows start at 20 and 50; a third would end at 110 and waits for the next page.
    while (*nextRow < m_rows.size() && y + height <= area.bottom()) {
        const QStringList &row = m_rows.at(*nextRow);
        for (int c = 0; c < row.size() && c < columns; ++c)
            painter->drawText(QRectF(area.left() + c * columnWidth, y, columnWidth, height),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere, row.at(c));
        painter->drawLine(QPointF(area.left(), y + height), QPointF(area.right(), y + height));
        y += height;
        ++*nextRow;
    }
}

} // namespace margindesk
