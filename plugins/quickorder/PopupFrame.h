#pragma once

// What the order panel's pop-ups (funds and positions, deals) share: the frameless window with its keys, window
// state and border resizing, the bond-unit settings, the row pattern of their table models and the table look.

#include <HVCommonDialog.h>

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>

class HVHorizontalHeaderView;
class QTableView;

// The width of the border band by which a pop-up is resized.
constexpr int kPopupBorder = 15;

// A frameless pop-up of the order panel. Escape asks the panel to end it (sig_windowMinimized) and never rejects
// the dialog by itself; a press on the border band hands the resize to the window system; the title bar moves it.
// A return to the normal window state re-parents it to the panel, so it stays a frameless dialog of the panel.
class PopupFrame : public HVCommonDialog
{
    Q_OBJECT

public:
    PopupFrame(const QString &title, QWidget *parent);
    ~PopupFrame() override;

    // The edges a press at `pos` (relative to the window, `size` its frame size) would drag; none inside.
    static Qt::Edges borderEdges(const QPoint &pos, const QSize &size);

signals:
    void sig_windowMinimized();
    void sig_windowClosed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    QWidget *const keptParent;

private:
    bool reparenting = false;
};

// The bond quantity units of the group "t0para": a Shanghai bond (market 101) with "huBondUnit" not 0 shows ten
// times the counter's quantity, a Shenzhen bond (102) with "shenBondUnit" other than 1 a tenth of it.
struct BondUnits
{
    int huBondUnit = 0;
    int shenBondUnit = 1;

    // Reads both from the client settings, writing the defaults (0 and 1) of missing keys first; a value that is
    // not a number reads as 0.
    static BondUnits load();
    // The quantity the pop-ups show for a position or deal of `key` ("code.market"): bonds are converted, every
    // other security and any key the store does not know stay as they are.
    int64_t displayQuantity(const QString &key, int64_t quantity) const;
};

// The row pattern of the pop-ups' models: fixed column headers, selectable and enabled cells, and per cell a
// text, an alignment and a skin colour key read at every request.
class PopupTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PopupTableModel(const QStringList &headers, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Empties the rows inside a model reset.
    void clear();

protected:
    virtual QString cellText(int row, int column) const = 0;
    virtual Qt::Alignment cellAlignment(int row, int column) const;
    // The skin key of a cell's text colour.
    virtual QString cellColourKey(int row, int column) const;
    virtual void clearRows() = 0;

private:
    QStringList headers;
};

// The skin key of the fund account column's colour, and of every other text.
extern const char *const kAccountColourKey;
extern const char *const kTextColourKey;

// The pop-ups' table look: the framework header (no check-box column) with `alignment` as default, the common
// delegate, no row header, no focus, no grid, no selection, alternating rows.
HVHorizontalHeaderView *setupPopupTable(QTableView *table, Qt::Alignment alignment);
