#pragma once

#include "QuotePanelWidgets.h"
#include "VexReuseGlobal.h"

#include <VexBusinessRecords.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QuotesControllor;

enum QuotesSubType {
    SnapshotOnly = 1, // the snapshot column
    SnapshotAndTicks = 2, // the snapshot column and the tick column with the latest trades
};

// The quote panel of one security at a time, built on a host widget. securityCodeChanged subscribes the
// security's quotes and shows what the store holds; from then on each snapshot message of that security
// refreshes the panel from the store (several within one frame refresh it once), and the tick variant rereads
// the latest trades every 100 ms.
class VEXREUSE_EXPORT CommonQuotes : public QObject
{
    Q_OBJECT

public:
    // `parent` is the host widget the panel is built on, not the object's parent.
    CommonQuotes(QWidget *parent, const QuotesSubType &subType);
    // Takes the panel's widgets off the host (those the host has not already deleted).
    ~CommonQuotes() override;

    // Label 15 and 17 of the tick title; empty outside the tick variant.
    QString getUpPriceText();
    QString getDownPriceText();

    // How long snapshot messages are gathered before one refresh (40 ms by default).
    void setRefreshInterval(int ms) { refreshTimer.setInterval(ms); }
    // The trade reread's timer (100 ms once a security is shown in the tick variant).
    QTimer *tickTimerForTest() { return &tickTimer; }

public slots:
    // "code.market": shows and subscribes that security; an id without a full stop, or the one shown, changes
    // nothing.
    void securityCodeChanged(const QString &symbol);
    // Refreshes at once from the store when `data` carries the shown security under "10009".
    void quotesUpdate(const QVariantMap &data);
    // Rereads the shown security's latest 30 trades.
    void tickUpdate();

private slots:
    void quoteArrived(const QVariantMap &data);

private:
    template <class Quote, class Part> void showQuote(Quote &quote, Part Quote::*part, int securityType);

    QWidget *hostWidget;
    QuotesSubType subType;
    QString currentSecurity;
    legacy::QuotePanelParts parts;
    // What the panel put on the host; guarded because the host deletes them when it goes first.
    QPointer<QLayout> hostBox;
    QPointer<QWidget> snapshotColumn;
    QPointer<QWidget> tickColumn;
    QPointer<QuotesControllor> controller;
    QTimer tickTimer;
    QTimer refreshTimer;
    // What the trade table shows, so that a reread that finds the same trades leaves it alone.
    QList<VexSecurityTransaction> shownTrades;
    double shownClose = 0;
    int shownType = 2;
};
