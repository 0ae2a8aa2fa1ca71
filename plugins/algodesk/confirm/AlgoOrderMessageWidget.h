#pragma once

#include <AlgoOrderConfirmModel.h>
#include <HVCommonDialog.h>
#include <TradeRecords.h>

#include <QList>

#include <functional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTableView;

namespace algodesk {

// The algo desk's confirmation of its algo tasks, one per basket row. Tasks with quantity 0, and on a spot
// account tasks with a credit side, are dropped; a summary line counts what was given, what stays, and its buys
// and sells. It never closes itself: every way out emits orderClose(), and the opener closes it and releases it
// with deleteLater once that notification has returned.
class AlgoOrderMessageWidget : public HVCommonDialog
{
    Q_OBJECT

public:
    AlgoOrderMessageWidget(const QList<TSAlgoTaskField> &tasks, const QString &fundAccount, QWidget *parent);
    ~AlgoOrderMessageWidget() override;

    bool isCommitted() const { return m_committed; }
    bool closeDialog() override;
    // The default sends through the business logic; a test may wrap it.
    void setSender(std::function<void(const TSAlgoTaskField &)> send) { m_send = std::move(send); }
    AlgoOrderConfirmModel *model() { return &m_model; }
    QString summary() const;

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
    QLabel *m_summary = nullptr;
    QPushButton *m_commit = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_committed = false;
    int m_buyCount = 0;
    int m_sellCount = 0;
    int m_totalCount = 0;
    std::function<void(const TSAlgoTaskField &)> m_send;
};

} // namespace algodesk
