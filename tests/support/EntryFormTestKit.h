#pragma once

// Pieces shared by the tests of the desks' order entry forms: a TWAP strategy record for an account, and the
// reader of the next modal message box a check opens.

#include <HVMessageBox.h>
#include <RecordText.h>
#include <TradeRecords.h>

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace entrytest {

// The parameters of a TWAP task running from 09:30 to 14:30.
inline const QByteArray &twapParams()
{
    static const QByteArray params = R"([{"paramName":"timeStart","parametersType":"Time","paramValue":"09:30:00"},
    {"paramName":"timeEnd","parametersType":"Time","paramValue":"14:30:00"}])";
    return params;
}

// The TWAP strategy as the algo server lists it for `account`.
inline TSAlgoStrategyTypeField twap(const QByteArray &account)
{
    TSAlgoStrategyTypeField record {};
    const auto set = [](auto &member, const QByteArray &value) {
        RecordText::fill(member, value.constData(), std::size_t(value.size()));
    };
    set(record.Code, "TWAP");
    set(record.algoParam, twapParams());
    set(record.agentCode, "AGTWAP");
    set(record.fundAccount, account);
    return record;
}

// Reads the texts of the next modal message box (joined by '|') into `text` and closes it.
inline void closeNextBox(QString *text)
{
    auto *timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
        *text = texts.join(QLatin1Char('|'));
        box->close();
    });
    timer->start();
}

} // namespace entrytest
