#pragma once

#include "CardQuoteSnapshot.h"

#include <VexBusinessRecords.h>

#include <QColor>
#include <QHash>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QWidget>

class BookCellDelegate;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class SecurityTool;

// What column 3 of a book shows for one price, and how long an unchanged volume keeps showing it.
struct LevelChangeMark
{
    QString text;
    qint64 volume = 0; // the level's whole volume: one cut to 32 bits gives wrong marks beyond 2^31
    int direction = 0; // 0 after a fall (or a new mark), 2 after a rise
    int countdown = 3;
};

// The card's widgets, built in code under the object names the skin's style sheets address.
struct SingleStockShowForm
{
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *widget_title = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_13 = nullptr;
    QLabel *label_title = nullptr;
    QPushButton *pushButton_close = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaContents = nullptr;
    QFrame *frame_singleShowAll = nullptr;
    QWidget *widget_commonQuote = nullptr;
    QWidget *widget_one = nullptr;
    QLabel *label_1 = nullptr;
    QLineEdit *lineEdit_zqdm = nullptr;
    QFrame *frameSell = nullptr;
    QTableWidget *tableWidget_sell = nullptr;
    QWidget *widget_two = nullptr;
    QLabel *label_new = nullptr;
    QLabel *label_newestData = nullptr;
    QLabel *label_raiseMoney = nullptr;
    QLabel *label_raisePercent = nullptr;
    QFrame *frameBuy = nullptr;
    QTableWidget *tableWidget_buy = nullptr;
    QWidget *widget_three = nullptr;
    QLabel *label_limitUp = nullptr;
    QLabel *label_limitDown = nullptr;
    QLabel *label_limitUp10 = nullptr;
    QLabel *label_limitDown10 = nullptr;
    QLabel *label_limitUp20 = nullptr;
    QLabel *label_limitDown20 = nullptr;
    QLabel *label_limitUp30 = nullptr;
    QLabel *label_limitDown30 = nullptr;
    QLabel *label_max = nullptr;
    QLabel *label_min = nullptr;
    QLabel *label_todayBegin = nullptr;
    QLabel *label_lastDayEnd = nullptr;
    QToolButton *toolButton_showEntrustInfo = nullptr;
    QToolButton *toolButton_showZhuBi = nullptr;
    QWidget *widget_entrustInfo = nullptr;
    QWidget *widget_sellOneAll = nullptr;
    QLabel *labelSell = nullptr;
    QLabel *label_mcydss = nullptr;
    QLabel *label_mcydbs = nullptr;
    QLabel *label_mcydmbss = nullptr;
    QFrame *frameSellOne = nullptr;
    QTableWidget *tableWidget_sellOneList = nullptr;
    QWidget *widget_buyOneAll = nullptr;
    QLabel *labelBuy = nullptr;
    QLabel *label_mrydss = nullptr;
    QLabel *label_mrydbs = nullptr;
    QLabel *label_mrydmbss = nullptr;
    QFrame *frameBuyOne = nullptr;
    QTableWidget *tableWidget_buyOneList = nullptr;
    QTableWidget *tableWidget_tick = nullptr;

    void setupUi(QWidget *card);
    QList<QLabel *> valueLabels() const;
};

// One quote card of the quote board: the ten-level book, limit bands, best-level queues and latest trades of the
// security typed into its code field. It sits in the board's row or floats as a frameless window of its own.
class SingleStockShow : public QWidget
{
    Q_OBJECT

public:
    SingleStockShow(int id, QWidget *parent);
    ~SingleStockShow() override;

    int id() const { return cardId; }
    QString security() const { return securityKey; }
    bool isFloating() const { return floating; }

    // Called by the board for every snapshot and trade message of the shown security.
    void updateQuote(QString key);
    void updateTicks(QString key);

signals:
    void sig_securityIdChanged(int id, QString old_id, QString new_id);
    void sig_closeUi(QString security_id, int id);
    void sigWindowMove(int id);
    void sigDoubleClick(int id);

private slots:
    void on_toolButton_showZhuBi_clicked(bool checked);
    void on_toolButton_showEntrustInfo_clicked(bool checked);
    void SlotSecurityIdChangeed(QString id);
    void on_pushButton_close_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void subscribeQuote(int dataFilter, int subscribeType);
    int shownWidth() const;
    void applyWidthRule();
    static void repolish(QWidget *widget);

    // Drawing (SingleStockShowDraw.cpp).
    void initTables();
    void setupBookTable(QTableWidget *table, int rows, int columns);
    // The level names (side and numeral, the best level first or, with `bestLast`, last) and empty figures.
    void fillBookLevels(QTableWidget *table, const QString &side, bool bestLast);
    void fillPlainItems(QTableWidget *table, int rows, int columns);
    void initBidTable();
    void initAskTable();
    QString formatPrice(double value) const;
    double epsilon() const;
    void setValueType(QWidget *label, double base, double value);
    // "normal", "down" or "up", a string literal.
    void showValueType(QWidget *label, const char *type);
    void clearCells(QTableWidget *table, int rowFrom, int rowTo, int columnFrom, int columnTo);
    void refreshPricePanel();
    void refreshBidTable();
    void refreshAskTable();
    void refreshBidQueue();
    void refreshAskQueue();
    void refreshTickTable();
    void pruneBidMarks();
    void pruneAskMarks();
    void drawBookLevel(QTableWidget *table, int row, const CardPriceLevel &level, QMap<QString, LevelChangeMark> &marks,
        QSet<QString> &seen);
    void drawQueue(const CardBestLevel &best, QLabel *total, QLabel *count, QLabel *average, QTableWidget *table);
    void readColours();
    // After a skin change: the cells drawn in the old skin's colours take the new skin's at once.
    void applySkin();

    bool tickShown = false;
    bool entrustInfoShown = false;
    int priceDecimals = 3;
    QMap<QString, LevelChangeMark> bidMarks;
    QSet<QString> bidSeen;
    QSet<QString> bidSeenBefore;
    QMap<QString, LevelChangeMark> askMarks;
    QSet<QString> askSeen;
    QSet<QString> askSeenBefore;
    QString securityKey;
    VexStockQuote stockQuote;
    VexFundQuote fundQuote;
    VexBondQuote bondQuote;
    int securityType = 0;
    int market = 0;
    CardQuoteSnapshot *snapshot = nullptr;
    SecurityTool *securityTool = nullptr;
    BookCellDelegate *cells = nullptr; // paints the cells of every table of the card
    SingleStockShowForm ui;
    int cardId = 0;
    bool plainQuoteMode = true;
    QStringList levelNumerals;
    QPoint dragOffset;
    bool pressed = false;
    bool floating = false;
    QColor neutral;
    QColor rising;
    QColor falling;
    int colourSkin = -1; // the skin the colours above were read from
    QHash<const QWidget *, const char *> valueTypes; // the "valueType" each value label was given

    friend class tst_QuoteCard;
    friend class tst_QuoteBoard;
    friend class QuoteBoardProbe;
};
