#pragma once

#include "VexCommonGlobal.h"

#include <QPixmap>
#include <QWidget>

class QTimer;

// A busy overlay: a dimmed surface with a picture turning 30 degrees every 50 ms. The owner shows, hides and
// places it; it animates for as long as it exists.
class VEXCOMMON_EXPORT VexLoadingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VexLoadingWidget(QWidget *parent = nullptr);
    ~VexLoadingWidget() override;

    int angle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void slotTimeout();

private:
    QTimer *m_timer;
    QPixmap m_picture;
    int m_angle = 0;
};
