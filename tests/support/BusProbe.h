#pragma once

// Listens to a desk's signal hub and publishes on the message bus, a marker behind each message on the same
// queue, so that a test reads everything the hub said for the message and nothing later.

#include <MsgCenter.h>

#include "WaitBound.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QTest>
#include <QVariantMap>

namespace bustest {

struct Heard
{
    QString signal;
    QVariantMap data;
};

// `Hub` is the desk's signal hub, reached through Hub::GetInstance().
template <typename Hub> class BusProbe : public QObject
{
public:
    // The marker type sent behind a message on each queue; `quoteMarkerOnEvents` sends the quote queue's marker
    // on the event queue (for a hub that hears no quote type).
    struct Markers
    {
        QString event;
        QString msg;
        QString quote;
        bool quoteMarkerOnEvents = false;
    };

    explicit BusProbe(Markers markers)
        : m_markers(std::move(markers))
    {
    }

    // What the hub said, in order, with the signal's `name`.
    QList<Heard> heard;

    template <typename Signal> void listen(Signal signal, const char *name)
    {
        connect(Hub::GetInstance(), signal, this, [this, name](const QVariantMap &data) {
            heard.append({ QLatin1String(name), data });
        });
    }

    // Publishes on `queue` ("event", "msg", else the quote queue of 600000.101), then the marker, and returns what
    // the hub said before the marker arrived ("marker lost" when it did not within `waitMsec`).
    QList<Heard> publish(
        const QString &queue, const QString &type, const QVariantMap &data, int waitMsec = vextest::waitBound())
    {
        heard.clear();
        MsgCenter *bus = MsgCenter::GetInstance();
        const QVariantMap marker { { QStringLiteral("marker"), true } };
        if (queue == QLatin1String("event")) {
            bus->AddEvent(QStringLiteral("tst"), type, data);
            bus->AddEvent(QStringLiteral("tst"), m_markers.event, marker);
        } else if (queue == QLatin1String("msg")) {
            bus->AddMsg(QStringLiteral("tst"), type, data);
            bus->AddMsg(QStringLiteral("tst"), m_markers.msg, marker);
        } else {
            bus->AddQuoteMsg(QStringLiteral("600000.101"), type, data);
            if (m_markers.quoteMarkerOnEvents)
                bus->AddEvent(QStringLiteral("tst"), m_markers.quote, marker);
            else
                bus->AddQuoteMsg(QStringLiteral("600000.101"), m_markers.quote, marker);
        }
        QList<Heard> before;
        const bool arrived = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < heard.size(); ++i)
                    if (heard.at(i).data.contains(QStringLiteral("marker"))) {
                        before = heard.mid(0, i);
                        return true;
                    }
                return false;
            },
            waitMsec);
        if (!arrived)
            return { { QStringLiteral("marker lost"), {} } };
        return before;
    }

private:
    Markers m_markers;
};

} // namespace bustest
