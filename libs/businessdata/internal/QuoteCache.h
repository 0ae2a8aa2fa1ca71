#pragma once

#include "VexBusinessRecords.h"

#include <QMap>
#include <QReadWriteLock>
#include <QString>
#include <list>

#include <memory>

// Latest snapshot quotes and recent ticks per security key ("code.market"). Each map has its own lock, so
// readers of one kind never wait for writers of another. Quote records own their level arrays; update and get
// deep-copy, so no array is ever shared with a caller.
template <typename Quote> class QuoteMap
{
public:
    void update(const QString &key, const Quote &quote)
    {
        // The copy is made before the lock is taken; the old record is released after it is dropped.
        Quote copy(quote);
        QWriteLocker lock(&m_lock);
        Quote &stored = m_quotes[key];
        std::swap(stored, copy);
    }

    int get(const QString &key, Quote &out) const
    {
        QReadLocker lock(&m_lock);
        auto it = m_quotes.constFind(key);
        if (it == m_quotes.constEnd())
            return 0;
        out = it.value();
        return 1;
    }

    bool contains(const QString &key) const
    {
        QReadLocker lock(&m_lock);
        return m_quotes.contains(key);
    }

private:
    mutable QReadWriteLock m_lock;
    QMap<QString, Quote> m_quotes;
};

class QuoteCache
{
public:
    static constexpr int kTransactionCapacity = 30;

    QuoteCache() = default;
    QuoteCache(const QuoteCache &) = delete;
    QuoteCache &operator=(const QuoteCache &) = delete;

    static QuoteCache &instance();

    QuoteMap<VexStockQuote> stocks;
    QuoteMap<VexBondQuote> bonds;
    QuoteMap<VexFundQuote> funds;
    QuoteMap<VexStockQuote> stocksPlus;
    QuoteMap<VexBondQuote> bondsPlus;
    QuoteMap<VexFundQuote> fundsPlus;

    void updateTransaction(const QString &key, const VexSecurityTransaction &transaction);
    // Copies up to n of the newest ticks, newest first; 0 for n <= 0, a null buffer or an unknown key.
    int transactions(const QString &key, VexSecurityTransaction *out, int n) const;
    bool containsTransactions(const QString &key) const;

private:
    struct SecurityTransactionBuffer
    {
        QString key;
        int capacity = kTransactionCapacity;
        std::list<VexSecurityTransaction> list; // newest first (Qt's linked list is deprecated)
        mutable QReadWriteLock lock;
    };

    mutable QReadWriteLock m_transactionLock;
    QMap<QString, std::shared_ptr<SecurityTransactionBuffer>> m_transactions;
};
