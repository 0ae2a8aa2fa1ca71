#pragma once

// One order of a column of the order panel, checked before it is confirmed or sent: what is confirmed is what
// leaves. The checks read nothing of the panel but what they are given.

#include <QList>
#include <QString>

struct OrderTicket
{
    int column = 0; // 0 buy, 1 sell
    int side = 0;
    QString code;
    QString price;
    QString shownQuantity;
    qint64 quantity = 0; // in the counter's unit
    // Where it goes, as it was checked and shown: the desk must still be on them when it leaves.
    QString fundAccount;
    QString security; // "<code>.<market>"
    int market = 0;

    enum class Check { Incomplete, Refused, NothingToSend, Ready };

    // What the checks need of the panel when Return sends a column.
    struct Inputs
    {
        int column = 0;
        QString code; // the fields as they read now
        QString price;
        QString shownQuantity;
        QString maximumText; // the column's maximum label, in the panel's unit
        bool maximumAnswered = false; // the label holds an answer of the counter
        QString currentSecurity; // the chosen security's quote key, "<code>.<market>"
        QString fundAccount;
        bool isReverseRepo = false;
        int buySide = 1; // the chosen side of each column
        int sellSide = 2;
        int securityType = 0; // for the unit conversion
        int market = 0;
        int huBondUnit = 0;
        int shenBondUnit = 1;
        int yxmmgp = 1;
        qint64 maxwtsl = 0;
        int maxSplitCount = 50;
    };

    // Fills `ticket` from `in` and checks it; a refusal leaves its text for the trader in `refusal`.
    static Check check(const Inputs &in, OrderTicket &ticket, QString &refusal);

    // The order quantities the ticket leaves as: parts of `maxPart` each, the remainder last; all at once when
    // `maxPart` is 0 or less.
    QList<qint64> parts(qint64 maxPart) const;

    // Why the ticket may no longer leave from a desk now on `fundAccount` and `security` (empty: it may).
    QString staleReason(const QString &fundAccount, const QString &security) const;
};
