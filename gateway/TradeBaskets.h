#pragma once

// The baskets (portfolios) a trade gateway keeps per user: the list, add, rename and delete of baskets and the
// read and save of a basket's rows. Answers carry the gateway's reply records; a request for a basket the user
// does not own is refused with a code and a text. Thread-safe: any I/O thread may ask.

#include "TradeProtocol.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <map>
#include <optional>

namespace vexgateway {

struct BasketRow
{
    QString code;
    QString name;
    int market = 0;
    int qty = 0;
    double absoluteWeight = 0;
    double relativeWeight = 0;
};

class TradeBaskets
{
public:
    // The request types answered here: basket add, update, delete and list; rows update and read.
    static bool handles(int requestType);

    // A basket for `user`; returns its id.
    QString addBasket(const QString &user, const QString &name, const QVector<BasketRow> &rows = {});
    // The demo basket of ten well-known securities, for a user who has none yet.
    QString addDemoBasket(const QString &user);
    QVector<BasketRow> rows(const QString &user, const QString &basketId) const;
    QStringList basketNames(const QString &user) const;

    // The answer to a basket request (nullopt for a type not handled here), for `asUser` when given (a gateway
    // that knows the connection's login), else for the user the request names.
    std::optional<KalMessage> answer(const KalMessage &request, const QString &asUser = QString());

private:
    struct Basket
    {
        QString id;
        QString name;
        QVector<BasketRow> rows;
    };
    Basket *find(const QString &user, const QString &id);

    mutable QMutex m_mutex;
    std::map<QString, std::vector<Basket>> m_baskets; // by user, in creation order
    int m_nextId = 1001;
};

} // namespace vexgateway
