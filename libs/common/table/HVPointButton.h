#pragma once

#include "VexCommonGlobal.h"

#include <QPushButton>

// A push button that can show a red notification dot in its top-right corner.
class VEXCOMMON_EXPORT HVPointButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HVPointButton(QWidget *parent = nullptr);
    ~HVPointButton() override;

    void setPointVisible(bool visible);
    bool pointVisible() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pointVisible = false;
};
