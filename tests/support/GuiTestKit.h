#pragma once

// What the widget tests and the picture programs share: acting on the next modal window once it shows, answering
// the next message box, and letting timers, queued calls and painting run before a check or a picture.

#include <HVMessageBox.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace guitest {

// Runs `act` on the next visible modal window that is a `Modal`, looking every 2 ms; modal windows of another
// kind are passed over.
template <typename Modal = QWidget, typename Act> void onNextModal(Act act)
{
    auto *timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *modal = qobject_cast<Modal *>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Reads the next message box's text into `text` (when given) and presses its visible button of `value`; 0, or a
// value no visible button has, closes the box instead.
inline void answerNextBox(int value, QString *text)
{
    onNextModal<HVMessageBox>([value, text](HVMessageBox *box) {
        if (text)
            *text = box->findChild<QLabel *>(QStringLiteral("contentLabel"))->text();
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (value != 0 && button->property("value").toInt() == value && button->isVisible()) {
                button->click();
                return;
            }
        }
        box->close();
    });
}

// Lets the event loop run for `ms` milliseconds: timers fire, queued calls and deferred deletes run, windows paint.
inline void settle(int ms = 300)
{
    QTest::qWait(ms);
}

} // namespace guitest
