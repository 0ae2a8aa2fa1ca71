#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

class AbstractFilter;
class AbstractFilterBar;
class AlgoTaskDetailModel;
class HVTableView;
class QHBoxLayout;
class VexLoadingWidget;

// Paints the algo task rows: the operation buttons of column 1 (by task state), the progress bar of column 13
// and the texts of the other columns; a release on a button reports the operation.
class AlgoTaskDetailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Option { Start = 1, Stop = 2, Resume = 4, Pause = 5 };

    AlgoTaskDetailDelegate(int api, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The operation of a release at `pos` in a cell of the given task state; 0 for none.
    static int optionAt(int state, const QRect &cell, const QPoint &pos);
    // Filled percentage (uncapped); 0 when the range is empty. 64-bit, so large quantities cannot overflow.
    static qint64 progressPercent(const QVariantMap &progress);

signals:
    void optionClicked(QString fundAccount, QString algoTaskId, int option);

private:
    int m_api;
};

// The algo task page: a filter strip over a table with one row per task, each with its own start, pause, resume
// and stop buttons and a progress bar. A button sends the operation through the business logic and the
// transaction hub announces the request and its answer as toasts on this page.
class AlgoTaskDetailWidget : public QWidget
{
    Q_OBJECT

public:
    AlgoTaskDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent = nullptr);
    AlgoTaskDetailWidget(const QString &name, int api, QWidget *parent = nullptr);
    AlgoTaskDetailWidget(
        const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent = nullptr);
    AlgoTaskDetailWidget(const QString &name, AbstractFilter *filter, QWidget *parent = nullptr);
    ~AlgoTaskDetailWidget() override;

    bool setColumnVisible(int column, bool visible);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void slotFilterConditionsChanged();
    void slotBeginLoad();
    void slotEndLoad();
    void slotHeaderSectionClicked(int column);
    void slotOptionClicked(QString fundAccount, QString algoTaskId, int option);

private:
    friend class tst_AlgoTaskView;

    void setupUi();
    void placeBar();
    void init(const QString &pageName);

    HVTableView *m_table = nullptr;
    QHBoxLayout *m_topBar = nullptr;
    int api = 0;
    AbstractFilter *filter = nullptr;
    AbstractFilterBar *bar = nullptr;
    AlgoTaskDetailModel *model = nullptr;
    AlgoTaskDetailDelegate *delegate = nullptr;
    VexLoadingWidget *loadingOverlay = nullptr;
    QString name;
    bool m_ownsFilter = false;
};
