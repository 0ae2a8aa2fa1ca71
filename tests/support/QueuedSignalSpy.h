#pragma once

// Records a signal that a worker thread emits. A QSignalSpy appends on the emitting thread while the test reads
// it, and a late emission can write into a spy the test has already destroyed; this spy is filled on its own
// (the test's) thread, by the queued calls that the QTRY_ macros' event processing delivers, and a call still
// queued when it goes is dropped with it. Two spies of one thread see the emissions in the order they were made.

#include <QList>
#include <QObject>
#include <QVariant>

class QueuedSignalSpy : public QObject
{
public:
    template <typename Sender, typename Owner, typename... Args>
    QueuedSignalSpy(const Sender *sender, void (Owner::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) { m_calls.append(QList<QVariant> { QVariant::fromValue(args)... }); },
            Qt::QueuedConnection);
    }

    int count() const { return m_calls.size(); }
    bool isEmpty() const { return m_calls.isEmpty(); }
    QList<QVariant> first() const { return m_calls.first(); }
    QList<QVariant> last() const { return m_calls.last(); }
    QList<QVariant> at(int i) const { return m_calls.at(i); }

private:
    QList<QList<QVariant>> m_calls;
};
