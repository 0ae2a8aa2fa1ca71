#pragma once

#include <HVCommonDialog.h>
#include <OrderConfirmModel.h>
#include <OrderRoute.h>
#include <TradeRecords.h>

#include <QList>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QPushButton;
class QTableView;

namespace multiacctdesk {

using OrderRoute = vexentry::OrderRoute;

// The confirmation shown before the desk sends its orders. It never closes itself: cancel, Esc, the title-bar
// close button and the end of the commit all emit orderClose(); the opener reads isCommitted(), closes it and
// releases it with deleteLater() (the dialog is not deleted on close, so it is freed once).
class OrderMessageWidget : public HVCommonDialog
{
    Q_OBJECT

public:
    OrderMessageWidget(const QList<TSSingleEntrustField> &orders, QWidget *parent);
    ~OrderMessageWidget() override;

    bool isCommitted() const { return m_committed; }
    bool closeDialog() override;

    void setRoute(const OrderRoute &route) { m_route = route; }
    OrderConfirmModel *model() { return &m_model; }

signals:
    void orderClose();

public slots:
    void slotBtnCommitClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    OrderConfirmModel m_model;
    QTableView *m_table = nullptr;
    QPushButton *m_commit = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_committed = false;
    OrderRoute m_route;
};

} // namespace multiacctdesk
