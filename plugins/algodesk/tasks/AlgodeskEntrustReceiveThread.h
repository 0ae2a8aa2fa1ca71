#pragma once

#include <QMap>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <condition_variable>
#include <mutex>

namespace algodesk {

// Keeps the algo instance tree (algo code -> the numbers of that algo's tasks) of the desk's order and execution
// filters current: each change notice of the algo tasks asks for a rebuild from the store, bursts leave one
// rebuild pending, and rebuilds run at most once per interval on this thread. The tree goes out on the hub as
// signalUpdateAlgoInstanceTrees.
class AlgodeskEntrustReceiveThread : public QThread
{
    Q_OBJECT

public:
    explicit AlgodeskEntrustReceiveThread(QObject *parent = nullptr, int intervalMs = 200);
    ~AlgodeskEntrustReceiveThread() override;

    void addTask(int type, QVariantMap params);
    // The tree as the store holds it now.
    static QMap<QString, QStringList> buildTree();
    int rebuilds() const;

public slots:
    void slotSourceDataChanged();

protected:
    void run() override;

private:
    QList<int> taskTypes;
    QList<QVariantMap> taskParams;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool running = true;
    int interval;
    int m_rebuilds = 0;
};

} // namespace algodesk
