#pragma once

#include <QDialog>
#include <QPoint>

// A frameless dialog that the user moves by dragging any part of it that is not a control.
class HVCustomWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HVCustomWindow(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool pressed = false;
    QPoint pressOffset;
    QPoint pressGlobal;
    bool dragging = false;
};
