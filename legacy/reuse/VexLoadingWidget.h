#pragma once

#include "VexReuseGlobal.h"

#include <QWidget>

class QTimer;

// The busy overlay of the detail views: a frameless child that draws the library's spinner, 120 by 120 pixels,
// in its middle, turned 30 degrees further every 50 ms, and nothing else (what lies under it stays visible).
// The owning view places, shows and hides it; the timer runs as long as the widget lives, so an overlay shown
// again goes on from the angle it reached.
class VEXREUSE_EXPORT VexLoadingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VexLoadingWidget(QWidget *parent = nullptr);
    ~VexLoadingWidget() override;

    int currentAngle() const { return angle; }
    // The step timer, for a host or test that drives the steps itself.
    QTimer *stepTimer() const { return timer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void slotTimeout();

private:
    QTimer *timer = nullptr;
    int angle = 0;
};
