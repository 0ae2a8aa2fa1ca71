#pragma once

#include <QApplication>

// The client's application object: notes real user input so that the idle screen lock fires only after true
// inactivity. At most once per tick (5000 ms) it reports activity seen since the previous tick.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv, int tickMilliseconds = 5000);

    bool notify(QObject *receiver, QEvent *event) override;
    bool userActive() const { return m_userActive; }

signals:
    // Input or a window move happened during the last tick; the screen lock restarts its countdown.
    void userActivity();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool m_userActive = false;
    int m_timerId = 0;
};
