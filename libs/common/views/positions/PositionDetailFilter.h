#pragma once

#include "VexCommonGlobal.h"

#include <AbstractFilter.h>
#include <AbstractFilterBar.h>
#include <DetailViewSupport.h>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class SecurityTool;

// Row test of the position view: "fundAccount" (exact, compared with the position's own fund account) and
// "securityCode" (part of the code). Runs on the model's worker thread.
class VEXCOMMON_EXPORT PositionDetailFilter : public AccountCodeFilter
{
    Q_OBJECT

public:
    explicit PositionDetailFilter(int api, QObject *parent = nullptr);

    bool filterAcceptRows(const QVariant &row) const override;
};

// Filter strip of the position view: fund account and security code.
class VEXCOMMON_EXPORT PositionDetailFilterBar : public AbstractFilterBar
{
    Q_OBJECT

public:
    PositionDetailFilterBar(int api, SecurityTool *tool = nullptr, QWidget *parent = nullptr);
    ~PositionDetailFilterBar() override;

    QVariantMap filterConditions() const override;

private slots:
    void slotFilterConfitionsChanged();

private:
    QLabel *lblFundAccount = nullptr;
    QComboBox *cmbBoxFundAccount = nullptr;
    QHBoxLayout *layoutFundAccount = nullptr;
    QLabel *lblSecurityCode = nullptr;
    QLineEdit *lineEditSecurityCode = nullptr;
    QHBoxLayout *layoutSecurityCode = nullptr;
    SecurityTool *securityTool = nullptr;
    QHBoxLayout *layoutMain = nullptr;
};
