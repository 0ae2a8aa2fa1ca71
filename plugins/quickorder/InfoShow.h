#pragma once

#include "InfoShowModels.h"
#include "PopupFrame.h"

class HVTableView;
class QFrame;
class QWidget;

// The fund and position pop-up of the order panel: the fund row of the panel's account on top, its positions
// below. It reads the store only and is refreshed by the panel.
class InfoShow : public PopupFrame
{
    Q_OBJECT

public:
    InfoShow(const QString &fundAccount, QWidget *parent);
    ~InfoShow() override;

    // The fund row of `fundAccount`, as a credit row or an ordinary one by the account's kind now.
    void updateFundTable(const QString &fundAccount);
    void updatePositionTable(const QString &fundAccount);

    // Empties the tables and tells the panel; the dialog then closes itself.
    bool closeDialog() override;

private:
    friend class tst_InfoShow;

    struct Form
    {
        QWidget *fundwidget = nullptr;
        QWidget *positionwidget = nullptr;
        QFrame *frameTitleFund = nullptr;
        QFrame *frameTitlePos = nullptr;
        HVTableView *tableView = nullptr;
        HVTableView *tableViewPosition = nullptr;

        QWidget *setupUi();
    };

    QString fundAccount;
    Form ui;
    InfoShowDataModel fundModel;
    CreditInfoData creditModel;
    PositionDataModel *positionModel = nullptr;
};
