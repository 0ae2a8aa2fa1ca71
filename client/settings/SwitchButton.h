#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QTimer;

// An animated on/off switch: a rounded track with a round white knob that slides to the other end when the
// track is clicked. Only the state at the end of the last movement is reported, once.
class SwitchButton : public QWidget
{
    Q_OBJECT

public:
    explicit SwitchButton(bool checked, QWidget *parent = nullptr);
    ~SwitchButton() override;

    // Sets the state at once: no animation, no signal.
    void setChecked(bool checked);
    bool isChecked() const { return state; }
    int knobPosition() const { return knob; }
    QColor trackColor() const { return colour; }
    bool isMoving() const;

signals:
    void clicked(bool checked);

public slots:
    void slotTimeout();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyState();

    bool state = false;
    QPainterPath track;
    QTimer *timer = nullptr;
    int knob = 14;
    QColor colour;
    bool finished = false;
};
