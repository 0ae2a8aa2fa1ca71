#pragma once

#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QTimer;

namespace margindesk {

// The credit contracts of every credit fund account of one kind (1 financing, 2 short-sell), read from the store
// and filtered by expiry range, settlement, fund account and code. Queries go out at most once per 2 s; the
// market-value column is repainted on a timer from the newest stored quotes.
class CreditContractModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Kind { Financing = 1, ShortSell = 2 };
    enum { MarketValueColumn = 11, QueryIntervalMs = 2000 };

    ~CreditContractModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Kind kind() const { return m_kind; }
    QStringList headerTexts() const { return m_headers; }
    QStringList rowKeys() const { return m_rowKeys; }

    // Sends one contract query per credit fund account, unless a batch went out less than 2 s ago.
    void queryContractInfos();
    void setFilterConditions(quint64 startDate, quint64 endDate, int status, QString fundAccount, QString securityCode);

    // The clock of the query throttle, in milliseconds (a monotonic clock by default).
    void setClock(std::function<qint64()> clock);
    QTimer *quoteTimer() const { return m_quoteTimer; }

    // Settled by the kind's rule: financing by amounts (0.0001 or less left), short-sell by the quantity left,
    // truncated to whole shares.
    static bool isSettled(Kind kind, const TSContractInfoField &contract);
    // Opening price and market value cells ("--" when unknown).
    static QString openingPriceText(const TSContractInfoField &contract, int securityType);
    static QString marketValueText(const TSContractInfoField &contract);

public slots:
    void slotContractInfosUpdated(QVariantMap data);
    void slotQuoteUpdated();
    void slotJudgeIsUpdateTimeout();

protected:
    CreditContractModel(Kind kind, int quoteIntervalMs, QObject *parent);

private:
    struct Contract
    {
        QString fundAccount;
        TSContractInfoField record;
    };

    void reloadContractInfos();
    void applyFilter();
    bool filterAcceptsContract(const Contract &contract) const;
    QString displayText(const Contract &contract, int row, int column) const;
    int lastRightAligned() const { return m_kind == Financing ? 16 : 14; }

    Kind m_kind;
    QStringList m_headers;
    QStringList m_rowKeys;
    quint64 m_filterStartDate = 0;
    quint64 m_filterEndDate = 0;
    int m_filterStatus = 0;
    QString m_filterFundAccount;
    QString m_filterSecurityCode;
    QMap<QString, Contract> m_contracts;
    QTimer *m_quoteTimer = nullptr;
    std::function<qint64()> m_clock;
    bool m_queryAllowed = true;
    qint64 m_lastQueryMs = 0;
};

class FinancingLiabilitiesModel : public CreditContractModel
{
    Q_OBJECT

public:
    explicit FinancingLiabilitiesModel(QObject *parent = nullptr);
};

class MarginDebtModel : public CreditContractModel
{
    Q_OBJECT

public:
    explicit MarginDebtModel(QObject *parent = nullptr);
};

} // namespace margindesk
