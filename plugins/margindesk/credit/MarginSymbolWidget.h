#pragma once

#include "CreditListWidget.h"
#include "MarginSymbolModel.h"

namespace margindesk {

// The lendable securities of every credit fund account, narrowed to one account, refreshed from the gateway on
// request and replaced whole by the backstage's table.
class MarginSymbolWidget : public CreditListWidget
{
    Q_OBJECT

public:
    explicit MarginSymbolWidget(QWidget *parent = nullptr);
    ~MarginSymbolWidget() override;

    MarginSymbolModel *model() const { return m_model; }

public slots:
    void slotBtnSelectClicked();
    void slotBtnLoadOutClicked();
    void slotCmbBoxFundAccount();
    void slotUpdateMarginSymbols(QVariant data);

private:
    MarginSymbolModel *m_model = nullptr;
};

} // namespace margindesk
