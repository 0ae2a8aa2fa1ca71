#pragma once

#include "PopupFrame.h"

class DealDataModel;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QTableView;
class QVBoxLayout;

// The widgets of the deal pop-up, built in code with the object names the skin's style sheets address.
struct DealForm
{
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *dealwidget = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QFrame *frameTitleDeal = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *dealLabel = nullptr;
    QLabel *label_fundAcc = nullptr;
    QFrame *framePos = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QTableView *tableViewDeal = nullptr;

    void setupUi(QWidget *form);
};

// The order panel's pop-up of the desk's own executions of one fund account. The panel refreshes it while it is
// open and ends it (deferred delete) when it is minimised or closed.
class DealShowWidget : public PopupFrame
{
    Q_OBJECT

public:
    DealShowWidget(const QString &fundAccount, QWidget *parent);
    ~DealShowWidget() override;

    void updateDealTable(const QString &fundAccount);
    bool closeDialog() override;

private:
    friend class tst_DealShow;

    QString fundAccount;
    DealForm ui;
    DealDataModel *model = nullptr;
};
