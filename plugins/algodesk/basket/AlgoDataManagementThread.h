#pragma once

#include "SubjectInfo.h"

#include <TradeRecords.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QThread;

namespace algodesk {

// Carries out the desk's basket requests against the trade gateway on a thread of its own: the basket list, add,
// rename, delete, and the read and save of a basket's rows. The pages reach it only through the hub's request
// signals; it answers with dataManagementResult and the hub's signals. The rows of every basket read or saved
// are kept and later reads answered from them.
//
// Basket replies carry no request id: after a request timed out, the next one of its kind may receive the late
// answer. So every outcome is checked against what was asked: the rows read must belong to the basket asked
// for, an add, rename or delete must show in the basket list read afterwards, and saved rows must read back as
// sent.
class AlgoDataManagementThread : public QObject
{
    Q_OBJECT

public:
    static AlgoDataManagementThread *GetInstance();
    // Starts the worker's one thread and wires the hub's requests to it; later calls do nothing while it runs.
    static void start();
    // Lets the request in flight finish, then quits and joins the thread; the worker is back on the caller's
    // thread. Runs when the application is about to quit.
    static void stop();
    static bool isRunning();
    // The thread the worker runs on (null before the first start).
    static QThread *workerThread();

    // Rows of a gateway reply as the basket pages keep them: weights rounded half away from zero.
    static SubjectInfo fromDetail(const TSPortfolioDetailField &detail);

public slots:
    void sendqueryPortfolioInfoReq();
    bool sendaddPortfolioInfoReq(QString basketName);
    bool sendupdatePortfolioInfoReq(QString basketName, QString m_currBasketId);
    bool senddelPortfolioInfoReq(QString basketId);
    void sendqueryPortfolioDetailReq(QString m_currBasketId, int source);
    bool sendupdatePortfolioDetailReq(QVariant data, QString m_currBasketId);

signals:
    void dataManagementResult(int index, bool judge);

private:
    AlgoDataManagementThread();
    ~AlgoDataManagementThread() override;

    enum class Read { Ok, Failed, Foreign };
    Read readRows(const QString &basketId, QList<SubjectInfo> &rows);
    // The list read after a change, published to the pages; false when it could not be read.
    bool publishList(QList<TSPortfolioInfoField> &list);
    void fillUser(TSUserParamField &user) const;

    QMap<QString, QList<SubjectInfo>> m_mapBasketDetails;
    QList<TSPortfolioInfoField> m_lastList; // as last read
    std::unique_ptr<QThread> m_thread;
    bool m_wired = false;
};

} // namespace algodesk

Q_DECLARE_METATYPE(TSPortfolioInfoField)
