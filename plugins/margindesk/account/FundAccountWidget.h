#pragma once

#include <QList>
#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace margindesk {

// The credit balance of one chosen credit fund account, as the store holds it; refreshed on request and whenever
// the balance of the shown account is stored again.
class FundAccountWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FundAccountWidget(QWidget *parent = nullptr);

    QString currentFundAccount() const { return m_fundAccount; }
    // The 23 value fields in grid order.
    QList<QLineEdit *> valueFields() const { return m_fields; }

private slots:
    void slotFundAcountComboBoxChanged(int index);
    void slotRefreshBtnClicked();
    void slotUpdateCreditFundInfos(QVariantMap data);

private:
    void initWidgets();
    void initFundAccounts();
    int showCreditFundInfo();
    void clearFields();

    QString m_fundAccount;
    QComboBox *m_accounts = nullptr;
    QPushButton *m_refresh = nullptr;
    QList<QLineEdit *> m_fields;
};

} // namespace margindesk
