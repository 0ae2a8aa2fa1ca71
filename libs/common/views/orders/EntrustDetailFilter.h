#pragma once

#include "VexCommonGlobal.h"

#include <AbstractFilter.h>
#include <AbstractFilterBar.h>
#include <DetailViewSupport.h>
#include <TradeRecords.h>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class SecurityTool;

// Row test of the order view. Conditions: "fundAccount" (exact, empty for all), "securityCode" (part of the
// code), "revocable" (only orders that can still be cancelled) and "tradeSide" (a side, 99 for all). Runs on
// the model's worker thread.
class VEXCOMMON_EXPORT EntrustDetailFilter : public AccountCodeFilter
{
    Q_OBJECT

public:
    explicit EntrustDetailFilter(int api, QObject *parent = nullptr);

    void setFilterConditions(const QVariantMap &conditions) override;
    bool filterAcceptRows(const QVariant &row) const override;

private:
    bool revocable = false;
    int tradeSide = 99;
};

// Filter strip of the order view: fund account, side, security code and the cancellable-only switch.
class VEXCOMMON_EXPORT EntrustDetailFilterBar : public AbstractFilterBar
{
    Q_OBJECT

public:
    EntrustDetailFilterBar(int api, SecurityTool *tool = nullptr, QWidget *parent = nullptr);
    ~EntrustDetailFilterBar() override;

    QVariantMap filterConditions() const override;
    // Selects the side item with exactly this value; an unknown side changes nothing.
    void changeTradeSide(TSSideEnum side);

private slots:
    void slotFilterConfitionsChanged();

private:
    QLabel *lblFundAccount = nullptr;
    QComboBox *cmbBoxFundAccount = nullptr;
    QHBoxLayout *layoutFundAccount = nullptr;
    QLabel *lblSecurityCode = nullptr;
    QLineEdit *lineEditSecurityCode = nullptr;
    QHBoxLayout *layoutSecurityCode = nullptr;
    QCheckBox *chkBoxRevocable = nullptr;
    SecurityTool *securityTool = nullptr;
    QComboBox *cmbBoxTradeSide = nullptr;
    QHBoxLayout *layoutMain = nullptr;
};

namespace DetailView {
// The account row, code row and main layout that the three filter bars build alike; registers the code edit
// with the security look-up and lists the accounts of the kind. Returns the policy in use (the given one or a
// new one owned by the bar).
struct BarParts
{
    QLabel *accountLabel = nullptr;
    QComboBox *accounts = nullptr;
    QHBoxLayout *accountRow = nullptr;
    QLabel *codeLabel = nullptr;
    QLineEdit *code = nullptr;
    QHBoxLayout *codeRow = nullptr;
    QHBoxLayout *main = nullptr;
    SecurityTool *tool = nullptr;
};
VEXCOMMON_EXPORT BarParts buildBarParts(AbstractFilterBar *bar, SecurityTool *tool);
VEXCOMMON_EXPORT void finishBar(AbstractFilterBar *bar, BarParts &parts);
VEXCOMMON_EXPORT QString chosenAccount(const QComboBox *accounts);
} // namespace DetailView
