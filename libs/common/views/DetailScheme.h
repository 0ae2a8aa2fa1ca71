#pragma once

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// Base of a column scheme of a detail view: one lazily created instance per scheme that is never destroyed,
// and the header list its constructor fills. The scheme's cells come from its static data().
template <typename Scheme> class DetailScheme
{
public:
    static Scheme *Instance()
    {
        if (Scheme *instance = m_pInstance.loadAcquire())
            return instance;
        QMutexLocker locker(&m_mutex);
        if (!m_pInstance.loadAcquire())
            m_pInstance.storeRelease(new Scheme());
        return m_pInstance.loadAcquire();
    }

    DetailScheme(const DetailScheme &) = default;
    DetailScheme &operator=(const DetailScheme &) = default;

    QStringList headers() const { return m_headers; }
    QString headerAt(int column) const
    {
        return column < 0 || column >= m_headers.size() ? QString() : m_headers.at(column);
    }
    int columnCount() const { return m_headers.size(); }

protected:
    explicit DetailScheme(const QStringList &headers)
        : m_headers(headers)
    {
    }
    ~DetailScheme() = default;

    QStringList m_headers;

private:
    static inline QAtomicPointer<Scheme> m_pInstance;
    static inline QMutex m_mutex;
};
