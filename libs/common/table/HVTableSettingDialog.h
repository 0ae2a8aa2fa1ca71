#pragma once

#include "HVCommonDialog.h"

#include <QList>
#include <QStringList>

class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QTableWidget;
class QVBoxLayout;
class CheckBoxWidget;
class HVCommonDelegate;
class HVHorizontalHeaderView;

// The column chooser of HVTableView and HVTableWidget: one row per column with a check box; OK reports the
// unchecked rows as the columns to hide.
class HVTableSettingDialog : public HVCommonDialog
{
    Q_OBJECT

public:
    HVTableSettingDialog(QStringList headers, QList<int> hideColumns, QWidget *parent);
    ~HVTableSettingDialog() override;

signals:
    void sigHideColumns(QList<int> hideColumns);

private slots:
    void slotSelectAll();
    void slotUnSelectAll();
    void slotOkButtonClicked();
    void slotCancelBtnClicked();

private:
    void setAllChecked(bool checked);

    QStringList m_headers;
    QList<int> m_hideColumns;
    struct Form
    {
        QVBoxLayout *verticalLayout = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QPushButton *pushButton_selectAll = nullptr;
        QPushButton *pushButton_unSelectAll = nullptr;
        QSpacerItem *horizontalSpacer = nullptr;
        QTableWidget *tableWidget_visibleColumn = nullptr;
        QHBoxLayout *hboxLayout = nullptr;
        QSpacerItem *spacerItem = nullptr;
        QPushButton *pushButton_ok = nullptr;
        QPushButton *pushButton_cancel = nullptr;
    };
    Form *ui;
    // The table owns its header once installed; the delegate stays ours.
    HVHorizontalHeaderView *m_header = nullptr;
    HVCommonDelegate *m_delegate = nullptr;
};
