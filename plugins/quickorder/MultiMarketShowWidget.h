#pragma once

#include <QMap>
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
// cards that show it. A busy market sends more snapshots than a screen can show: a message only marks the cards
// of its security due, and each card redraws from the newest stored data once per repaint tick of its own. Each
// card keeps its own pace, so that a snapshot waits for its card's tick alone and not for the redraw of the whole
// row.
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
    // The pacing of a card's redraws (tests set its interval or flush it); null for an unknown card.
    RepaintTick *repaintTick(int id) const { return paces.value(id).tick; }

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
    // Redraws what had a message since the card's last redraw.
    void redrawCard(int id);
    void markDue(const QString &key, bool quote);

    struct CardPace
    {
        RepaintTick *tick = nullptr; // a child of the card
        bool quoteDue = false;
        bool ticksDue = false;
    };

    QMap<QString, std::set<int>> cardsBySecurity;
    QMap<int, SingleStockShow *> cards;
    int cardCount = 0;
    int lastCardId = 0;
    int lastScrollMaximum = 0;
    bool scrollToEndPending = false;
    QMap<int, CardPace> paces;
    MultiMarketShowForm ui;

    friend class tst_QuoteBoard;
    friend class QuoteBoardProbe;
};
