#pragma once

#include <QMap>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

#include <set>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class RepaintTick;
class SingleStockShow;

// The widgets of the quote board, under the object names the skin's style sheets address.
struct MultiMarketShowForm
{
    QGridLayout *gridLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButton_addLineOne = nullptr;

    void setupUi(QWidget *board);
};

// The desk's quote board: one row of up to 20 quote cards, each on a security of the user's choice. It owns the
// cards, lets them float and dock again, and hands every quote and trade message of a security to exactly the
// cards that show it. A busy market sends more snapshots than a screen can show: a message only marks its
// security due, and the cards of the due securities redraw from the newest stored data once per repaint tick.
class MultiMarketShowWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxCards = 20;

    explicit MultiMarketShowWidget(QWidget *parent = nullptr);
    ~MultiMarketShowWidget() override;

    int count() const { return cardCount; }
    SingleStockShow *card(int id) const { return cards.value(id, nullptr); }
    QList<int> cardIds() const { return cards.keys(); }
    std::set<int> cardsShowing(const QString &key) const { return cardsBySecurity.value(key); }
    bool hasSecurityEntry(const QString &key) const { return cardsBySecurity.contains(key); }
    bool isDocked(int id) const;
    // The pacing of the cards' redraws (tests set its interval or flush it).
    RepaintTick *repaintTick() const { return repaint; }

private slots:
    void on_pushButton_addLineOne_clicked();
    void SlotDeleteSingleUi(QString security_id, int id);
    void SlotUpdateQuoteInfo(QVariantMap quote_info);
    void SlotUpdateTickInfo(QVariantMap tick_info);
    void SlotSecurityIdChanged(int id, QString old_stock, QString new_stock);
    void SlotSlideToEnd(int min_len, int max_len);
    void slotAddWindow(int id);
    void slotRemoveWindow(int id);

private:
    SingleStockShow *createCard();
    // Redraws the cards of every security that had a message since the last redraw.
    void redrawDue();

    QMap<QString, std::set<int>> cardsBySecurity;
    QMap<int, SingleStockShow *> cards;
    int cardCount = 0;
    int lastCardId = 0;
    int lastScrollMaximum = 0;
    bool scrollToEndPending = false;
    QSet<QString> dueQuotes;
    QSet<QString> dueTicks;
    RepaintTick *repaint = nullptr;
    MultiMarketShowForm ui;

    friend class tst_QuoteBoard;
    friend class QuoteBoardProbe;
};
