#include "MsgDispatcher.h"

#include "MsgCenter.h"

#include <QDebug>

namespace {
const QString kKeyTarget = QStringLiteral("10001");
const QString kKeyIsEvent = QStringLiteral("10003");
const QString kKeySecurity = QStringLiteral("10004");
} // namespace

MsgDispatcher::MsgDispatcher(MsgType kind)
    : MsgDispatcher(kind, MsgCenter::GetInstance())
{
}

MsgDispatcher::MsgDispatcher(MsgType kind, MsgCenter *hub)
    : m_hub(hub)
    , m_kind(kind)
{
}

MsgDispatcher::~MsgDispatcher()
{
    Stop();
    wait();
}

void MsgDispatcher::Start()
{
    if (QThread::currentThread() == this) {
        // Restarted from inside a delivery: the loop is alive and just keeps going.
        QMutexLocker lock(&m_control);
        m_running.store(true);
        return;
    }
    for (;;) {
        QMutexLocker lock(&m_control);
        if (!m_running.load() && isRunning()) {
            // The previous run is still on its way out; QThread::start would be a no-op now.
            lock.unlock();
            wait();
            continue;
        }
        if (m_running.load() && isRunning())
            return;
        m_running.store(true);
        start(QThread::InheritPriority);
        return;
    }
}

void MsgDispatcher::Stop()
{
    {
        QMutexLocker lock(&m_control);
        m_running.store(false);
    }
    m_hub->wakeDispatcher(m_kind);
}

void MsgDispatcher::run()
{
    if (m_kind == MSG_TYPE_TRADE) {
        qInfo("trade msg dispatcher is running");
    } else if (m_kind == MSG_TYPE_QUOTE) {
        qInfo("quote msg dispatcher is running");
    } else {
        qCritical("msg dispatcher type errro!!!");
        return;
    }

    while (m_running.load()) {
        QVariant type;
        QVariant record;
        const bool taken
            = m_kind == MSG_TYPE_TRADE ? m_hub->ConsumeMsg(type, record) : m_hub->ConsumeQuoteMsg(type, record);
        if (!taken) {
            m_hub->waitForRecords(m_kind, m_running);
            continue;
        }
        if (m_kind == MSG_TYPE_TRADE) {
            QString source;
            bool isEvent = false;
            {
                // Read through a temporary so that the handlers below do not detach a second copy.
                const QVariantMap map = record.toMap();
                source = map.value(kKeyTarget).toString();
                isEvent = map.value(kKeyIsEvent).toInt() == 1;
            }
            if (isEvent)
                m_hub->PubEvent(source, type, record);
            else
                m_hub->PubMsg(source, type, record);
        } else {
            const QString source = record.toMap().value(kKeySecurity).toString();
            m_hub->PubQuoteMsg(source, type, record);
        }
    }
}
