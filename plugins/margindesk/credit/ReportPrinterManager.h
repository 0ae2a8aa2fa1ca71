#pragma once

#include <QFont>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVector>

class QPainter;
class QPrinter;

namespace margindesk {

// Prints a table of texts page by page on a printer. The pagination and the row height are here; a concrete
// report paints one page in paintPage. Printing ends when a page paints no row or a new page cannot be made.
class ReportPrinterManager : public QObject
{
    Q_OBJECT

public:
    explicit ReportPrinterManager(QObject *parent = nullptr);

    void setTitles(const QStringList &titles) { m_titles = titles; }
    void setRows(const QVector<QStringList> &rows) { m_rows = rows; }
    void setFontPixelSize(int size) { m_fontPixelSize = size; }
    void setSideMargin(double margin) { m_sideMargin = margin; }
    void setMeasuredColumn(int column) { m_measuredColumn = column; }
    double rowHeight() const { return m_rowHeight; }
    // Pages begun by the last print run.
    int pagesPrinted() const { return m_pagesPrinted; }

    void computeRowHeight(int column, const QRectF &pageRect);
    static QStringList splitTextToLines(double width, double charWidth, const QString &text);
    int fontLineHeight(double pixelSize, bool bold);
    int fontTextWidth(const QString &text, double pixelSize, bool bold);

public slots:
    void slotPrintDocument(QPrinter *printer);

protected:
    // Paints one page into `area` from the row `*nextRow` and moves it past the last row painted.
    virtual void paintPage(QPainter *painter, int page, QRectF area, int *nextRow);

    QStringList m_titles;
    QVector<QStringList> m_rows;
    int m_fontPixelSize = 12;
    QFont m_font;
    double m_sideMargin = 0;
    int m_measuredColumn = 0;
    double m_rowHeight = 0;

private:
    void setReportFont(double pixelSize, bool bold);

    int m_pagesPrinted = 0;
};

} // namespace margindesk
