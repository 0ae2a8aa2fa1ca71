#pragma once

#include <TradeRecords.h>

#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class HVHorizontalHeaderView;
class HVTableView;
class QComboBox;
class QLineEdit;
class QPushButton;
class SecurityTool;

namespace algodesk {

class AlgoTaskManageFilter;
class AlgoTaskManageModel;

// Paints the algo task rows: the check box of column 0 (none for a task that can no longer be operated), the
// progress bar of column 16 and the operation buttons of column 19, and turns releases on them into signals.
class AlgoTaskManageDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit AlgoTaskManageDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    // The percentage a progress map shows (value × 100 / (max − min), 0 for an empty range).
    static qint64 percent(const QVariantMap &progress);

signals:
    void sigCheckStateChanged(int row, int state);
    void optionClicked(QString fundAccount, QString algoTaskId, int option);
};

// The algo task manager: every algo task of every fund account with a filter strip, a batch stop of the checked
// tasks and per-task buttons; each operation goes out as one algo operate request per task.
class InstanceTradeManagerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit InstanceTradeManagerWidget(QWidget *parent = nullptr);
    ~InstanceTradeManagerWidget() override;

    AlgoTaskManageModel *model() const { return m_model; }
    AlgoTaskManageDelegate *delegate() const { return m_delegate; }
    HVHorizontalHeaderView *header() const { return m_header; }
    // Where the requests go (the business logic unless a test hands in its own).
    void setSender(std::function<void(const TSAlgoOperateFiled &)> send) { m_send = std::move(send); }
    static TSAlgoOperateFiled operateRequest(const TSAlgoTaskEntityField &task, int option);

public slots:
    void slotFilterConfitionsChanged();
    void slotBatchAbortBtnClicked();
    void slotOperateAlgoTask(QString fundAccount, QString algoTaskId, int option);
    void slotChangeTableState(int row, int state);
    void slotHeaderGlobalCheckstateChanged(int state);
    void slotHeaderSort(int column);
    void slotSetPushButton_batchAbort();

private:
    void operateCheckedTasks(int option);
    void sendOperateRequest(const TSAlgoTaskEntityField &task, int option);

    QComboBox *comboBox_fundAccount = nullptr;
    QLineEdit *lineEdit_algoTaskNo = nullptr;
    QLineEdit *lineEdit_batchNo = nullptr;
    QLineEdit *lineEdit_securityCode = nullptr;
    QPushButton *pushButton_batchAbort = nullptr;
    HVTableView *tableView_algoTask = nullptr;
    HVHorizontalHeaderView *m_header = nullptr;
    AlgoTaskManageDelegate *m_delegate = nullptr;
    AlgoTaskManageFilter *m_filter = nullptr;
    AlgoTaskManageModel *m_model = nullptr;
    SecurityTool *m_tool = nullptr;
    std::function<void(const TSAlgoOperateFiled &)> m_send;
};

} // namespace algodesk
