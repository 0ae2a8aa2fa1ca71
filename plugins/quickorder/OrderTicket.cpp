#include "OrderTicket.h"

#include "EntrustRules.h"

#include <algorithm>
#include <cmath>

OrderTicket::Check OrderTicket::check(const Inputs &in, OrderTicket &ticket, QString &refusal)
{
    ticket = OrderTicket();
    ticket.column = in.column;
    ticket.code = in.code;
    ticket.price = in.price;
    ticket.shownQuantity = in.shownQuantity;
    ticket.fundAccount = in.fundAccount;
    ticket.security = in.currentSecurity;
    ticket.market = in.market;
    const auto refuse = [&refusal](const QString &text) {
        refusal = text;
        return Check::Refused;
    };
    // A price or quantity not yet typed is the trader still at work; an erased code names what is missing.
    if (ticket.code.isEmpty())
        return refuse(QStringLiteral("请输入需要交易的证券标的！"));
    if (ticket.price.isEmpty() || ticket.shownQuantity.isEmpty())
        return Check::Incomplete;
    if (in.column == 0 && in.isReverseRepo)
        return refuse(QStringLiteral("证券[%1]为逆回购，无法进行！").arg(ticket.code));
    if (in.yxmmgp == 0)
        return refuse(QStringLiteral("证券[%1]不允许买卖！").arg(ticket.code));
    if (in.fundAccount.isEmpty())
        return refuse(QStringLiteral("请选择资金账户"));
    // The market goes with the chosen security; a code typed but never chosen would go to the wrong one.
    if (in.currentSecurity.isEmpty() || ticket.code != in.currentSecurity.section(QLatin1Char('.'), 0, 0))
        return refuse(QStringLiteral("请输入正确的证券代码"));
    bool ok = false;
    const double price = ticket.price.toDouble(&ok);
    if (!ok || !std::isfinite(price) || !(price > 0))
        return refuse(QStringLiteral("请输入正确的委托价格"));
    if (in.column == 0) {
        if (in.buySide != 1 && in.buySide != 14 && in.buySide != 16)
            return Check::NothingToSend;
        ticket.side = in.buySide;
    } else {
        if (in.sellSide == 2)
            ticket.side = in.isReverseRepo ? 4 : 2;
        else if (in.sellSide == 13 || in.sellSide == 15)
            ticket.side = in.sellSide;
        else
            return Check::NothingToSend;
    }
    const qint64 shown = std::max<qint64>(0, ticket.shownQuantity.toLongLong());
    ticket.quantity = EntrustRules::toCounter(in.securityType, in.market, shown, in.huBondUnit, in.shenBondUnit);
    if (ticket.quantity <= 0)
        return Check::NothingToSend;
    // The maximum the counter answered for this column, in the panel's unit; not known yet -> the counter decides.
    const qint64 maximum = in.maximumText.toLongLong(&ok);
    if (in.maximumAnswered && ok && shown > maximum)
        return refuse(QStringLiteral("委托数量%1超过最大可委托数量%2").arg(shown).arg(maximum));
    // A slip of the finger must not become thousands of orders.
    if (in.maxwtsl > 0) {
        const qint64 parts = ticket.quantity / in.maxwtsl + (ticket.quantity % in.maxwtsl != 0 ? 1 : 0);
        if (parts > in.maxSplitCount)
            return refuse(
                QStringLiteral("委托数量%1需拆成%2笔，超过拆单上限%3笔").arg(shown).arg(parts).arg(in.maxSplitCount));
    }
    return Check::Ready;
}

QList<qint64> OrderTicket::parts(qint64 maxPart) const
{
    if (maxPart <= 0)
        return { quantity };
    QList<qint64> result;
    for (qint64 left = quantity; left > 0; left -= maxPart)
        result << std::min(left, maxPart);
    return result;
}

QString OrderTicket::staleReason(const QString &nowFundAccount, const QString &nowSecurity) const
{
    if (nowFundAccount != fundAccount)
        return QStringLiteral("资金账户已由%1切换为%2，委托未发送，请重新下单").arg(fundAccount, nowFundAccount);
    if (nowSecurity != security)
        return QStringLiteral("证券已由%1切换为%2，委托未发送，请重新下单").arg(security, nowSecurity);
    return QString();
}
