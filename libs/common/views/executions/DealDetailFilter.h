#pragma once

#include "VexCommonGlobal.h"

#include <AbstractFilter.h>
#include <AbstractFilterBar.h>
#include <DetailViewSupport.h>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class SecurityTool;

// Row test of the execution view: "fundAccount" (exact, empty for all) and "securityCode" (part of the code);
// other keys are ignored. Runs on the model's worker thread.
class VEXCOMMON_EXPORT DealDetailFilter : public AccountCodeFilter
{
    Q_OBJECT

public:
    explicit DealDetailFilter(int api, QObject *parent = nullptr);

    bool filterAcceptRows(const QVariant &row) const override;
};

// Filter strip of the execution view: fund account, security code and, when asked for, the summary switch,
// whose clicks are relayed and are not part of the conditions.
class VEXCOMMON_EXPORT DealDetailFilterBar : public AbstractFilterBar
{
    Q_OBJECT

public:
    DealDetailFilterBar(int api, bool showSummary, SecurityTool *tool = nullptr, QWidget *parent = nullptr);
    ~DealDetailFilterBar() override;

    QVariantMap filterConditions() const override;

signals:
    void signalSummaryCheckBoxClicked();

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
    QCheckBox *chkBoxSummary = nullptr;
    bool showSummary = false;
};
