#pragma once

#include <HVCommonDialog.h>
#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QList>

#include <functional>

class QKeyEvent;
class QPushButton;
class QTableView;

namespace margindesk {

// The algo tasks of one confirmation, one row each.
class AlgoOrderConfirmModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AlgoOrderConfirmModel(QObject *parent = nullptr);

    void setRows(const QList<TSAlgoTaskField> &tasks);
    const QList<TSAlgoTaskField> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "name&&value||name&&value" as a compact JSON object; "{}" when no part holds "&&".
    static QString paramsAsJson(const QString &paramText);

private:
    QList<TSAlgoTaskField> m_rows;
};

// The confirmation shown before the desk sends algo tasks. Like the order confirmation it never closes itself:
// every way out emits orderClose(), and the owner closes and releases it.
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

} // namespace margindesk
