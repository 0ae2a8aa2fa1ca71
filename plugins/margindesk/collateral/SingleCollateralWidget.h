#pragma once

#include "confirm/OrderMessageWidget.h"

#include <TradeRecords.h>

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <map>
#include <optional>

class HVTableWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class SecurityTool;
class SingleQuoteShow;

namespace margindesk {

class OrderMessageWidget;

// Moves one security at a time between a customer's ordinary account and the related credit account: side 22
// transfers collateral in, side 19 out. The page shows the quantity available for the transfer, takes the
// quantity and hands one market order of the credit business to the confirmation, which sends it.
class SingleCollateralWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SingleCollateralWidget(QWidget *parent = nullptr);
    ~SingleCollateralWidget() override;

    void setTransferSide(int side);

    // Read access for the desk and its tests.
    int transferSide() const { return m_transferSide; }
    QString securityKey() const { return m_securityKey; }
    qint64 availableQty() const { return m_availableQty; }
    qint64 transferQty() const { return m_transferQty; }
    int qtyStep() const { return m_qtyStep; }
    std::optional<quint64> pendingQueryId() const { return m_pendingQueryId; }
    OrderMessageWidget *confirmDialog() const;

public slots:
    void slotRefreshBtnClicked();
    void slotTransferBtnClicked();
    void slotComboCreditAccountChanged(int index);
    void slotSecurityIdChanged(QString securityCode);
    void slotSecurityTextChanged(const QString &text);
    void slotAddQtyBtnClicked();
    void slotMinusQtyBtnClicked();
    void slotQtyLineEditFinished();
    void slotCreditCashPositionChanged(QVariantMap data);
    void slotUpdateMarginFund(QVariantMap data);
    void slotShareRemoved(QVariantMap data);

private:
    void buildForm();
    void initWidget();
    void initFundTable();
    void loadCreditFunds();
    void fillFundTable();
    void updateFundTable();
    void resetQuantities();
    void loadAvailableQty();
    void loadShareQty(const QString &account);
    bool showsCashPosition() const;
    void queryCreditCashPosition(const QString &creditAccount);
    void fillEntrust(TSSingleEntrustField &entrust);
    void showAvailable();
    void showTransferQty();
    void onConfirmClosed();

    QString m_securityKey;
    std::map<QString, TSCreditBalanceInfoField> m_creditFunds;
    QStringList m_fundRowAccounts;
    SingleQuoteShow *m_quotePanel = nullptr;
    int m_transferSide = 22;
    SecurityTool *m_securityTool = nullptr;
    qint64 m_availableQty = 0;
    qint64 m_transferQty = 0;
    QString m_orderAccount;
    int m_qtyStep = 100;
    QPointer<OrderMessageWidget> m_confirmDialog;
    QLabel *m_transferUnitLabel = nullptr;
    QLabel *m_availableUnitLabel = nullptr;
    bool m_useLocalCashPosition = false;
    std::optional<quint64> m_pendingQueryId; // the one query whose reply counts
    int m_splitUnit = 4;

    QSplitter *m_splitter = nullptr;
    QComboBox *m_creditAccountCombo = nullptr;
    QComboBox *m_fundAccountCombo = nullptr;
    QLineEdit *m_securityEdit = nullptr;
    QLineEdit *m_availableEdit = nullptr;
    QLineEdit *m_transferEdit = nullptr;
    QToolButton *m_minusQty = nullptr;
    QToolButton *m_addQty = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_transfer = nullptr;
    QWidget *m_quoteBox = nullptr;
    HVTableWidget *m_fundTable = nullptr;
};

} // namespace margindesk
