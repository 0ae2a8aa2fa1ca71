/*
 * Keeps the recent ticks of each security in a list that drops its oldest entry once it outgrows
 * its capacity. Writer and reader both take the map lock first and the buffer lock second; taking
 * them in the reverse order anywhere could deadlock.
 */
#include "internal/QuoteCache.h"

#include <QReadLocker>
#include <QWriteLocker>

QuoteCache &QuoteCache::instance()
{
    static QuoteCache cache;
    return cache;
}

void QuoteCache::updateTransaction(const QString &key, const VexSecurityTransaction &transaction)
{
    QWriteLocker mapLock(&m_transactionLock);
    auto &buffer = m_transactions[key];
    if (!buffer) {
        buffer = std::make_shared<SecurityTransactionBuffer>();
        buffer->key = key;
    }
    QWriteLocker bufferLock(&buffer->lock);
    buffer->list.push_front(transaction);
    while (static_cast<int>(buffer->list.size()) > buffer->capacity)
        buffer->list.pop_back();
}

int QuoteCache::transactions(const QString &key, VexSecurityTransaction *out, int n) const
{
    QReadLocker mapLock(&m_transactionLock);
    // value() gives a null pointer for an unknown key and, unlike operator[], adds no entry.
    const auto buffer = m_transactions.value(key);
    if (!buffer || n <= 0 || !out)
        return 0;
    QReadLocker bufferLock(&buffer->lock);
    // Asking for 50 with 12 stored copies 12.
    const int count = qMin(qMin(n, buffer->capacity), static_cast<int>(buffer->list.size()));
    auto it = buffer->list.cbegin();
    for (int i = 0; i < count; ++i, ++it)
        out[i] = *it;
    return count;
}

bool QuoteCache::containsTransactions(const QString &key) const
{
    QReadLocker mapLock(&m_transactionLock);
    return m_transactions.contains(key);
}
