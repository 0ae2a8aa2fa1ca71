#pragma once

#include <AlgoOrderConfirmModel.h>
#include <HVCommonDialog.h>
#include <TradeRecords.h>

#include <QList>

#include <functional>

class QKeyEvent;
class QPushButton;
class QTableView;

namespace multiacctdesk {

// The confirmation shown before the desk sends algo tasks, one per account. Like the order confirmation it
// never closes itself: every way out emits orderClose(), and the opener closes and releases it.
class AlgoOrderMessageWidget : public HVCommonDialog
{
    Q_OBJECT

public:
    AlgoOrderMessageWidget(const QList<TSAlgoTaskField> &tasks, QWidget *parent);
    ~AlgoOrderMessageWidget() override;

    bool isCommitted() const { return m_committed; }
    bool closeDialog() override;

    // The default sends through the business logic; a test may wrap it.
    void setSender(std::function<void(const TSAlgoTaskField &)> send) { m_send = std::move(send); }
    AlgoOrderConfirmModel *model() { return &m_model; }

signals:
    void orderClose();

public slots:
    void slotBtnCommitClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AlgoOrderConfirmModel m_model;
    QTableView *m_table = nullptr;
    QPushButton *m_commit = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_committed = false;
    std::function<void(const TSAlgoTaskField &)> m_send;
};

} // namespace multiacctdesk
