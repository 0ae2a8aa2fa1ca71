#pragma once

#include <QVariantMap>
#include <QWidget>

class HVTableView;
class QComboBox;
class QPushButton;

namespace multiacctdesk {

class BondInfoDelegate;
class BondInfoHeaderView;
class BondInfoModel;

// The new-bond subscription page: the twin of the new-stock page without the quota table. Bonds take their full
// maximum volume as quantity, so its refresh re-reads the offers only.
class NewBond : public QWidget
{
    Q_OBJECT

public:
    explicit NewBond(QWidget *parent = nullptr);
    ~NewBond() override;

    BondInfoModel *bondModel() const { return m_bondModel; }

public slots:
    void slotCursorChanged(int type);

private slots:
    void on_comboBox_fundAccount_currentIndexChanged(const QString &text);
    void on_pushButton_updateAmount_NB_clicked();
    void on_pushButton_purchase_NB_clicked();
    void slotFundAccountLogin(QVariantMap data);

private:
    void connectCombo();

    QComboBox *m_combo = nullptr;
    HVTableView *m_table = nullptr;
    BondInfoModel *m_bondModel = nullptr;
    BondInfoDelegate *m_bondDelegate = nullptr;
    BondInfoHeaderView *m_bondHeader = nullptr;
};

} // namespace multiacctdesk
