#pragma once

#include "confirm/OrderMessageWidget.h"

#include <TradeRecords.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <deque>
#include <map>

class HVTableWidget;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QThread;
class QTimer;

namespace margindesk {

class OrderMessageWidget;

// Sends confirmed collateral transfers on its own thread, one order at a time with a pause after each (500 ms on
// Shanghai, 1,000 ms elsewhere), so that the gateway is not flooded. Batches queue in arrival order; the pause
// is a timer, so the thread's event loop stays free to take the next batch.
class SendThread : public QObject
{
    Q_OBJECT
public:
    explicit SendThread(QObject *parent = nullptr);
    // The pauses after an order on Shanghai and elsewhere; tests shorten them.
    Q_INVOKABLE void setPauses(int shanghaiMs, int otherMs);
    bool busy() const { return m_running; }

public slots:
    void slotReceiveEntrust(QList<TSSingleEntrustField> entrustList);
    // Sends what is left of the batch that is being sent, pauses included, and drops batches not yet begun.
    // Called on the worker's thread before it is quit.
    void finishRunningBatch();

signals:
    void orderSent(QString kalOrderNo, int pauseMs);
    void batchFinished();

private:
    void sendNext();
    int pauseAfter(const TSSingleEntrustField &order) const;

    std::deque<QList<TSSingleEntrustField>> m_batches;
    int m_next = 0; // index into the front batch
    bool m_running = false;
    QTimer *m_timer = nullptr;
    int m_shanghaiMs = 500;
    int m_otherMs = 1000;
};

// Moves many positions at once between the customers' ordinary accounts and their credit accounts: side 22
// transfers collateral in, side 19 out. Ticked rows with their quantities go to a confirmation; the confirmed
// list goes to the paced sender.
class BatchCollateralWidget : public QWidget
{
    Q_OBJECT
public:
    struct CollateralRow
    {
        TSShareEntityField position {};
        bool ticked = false;
        qint64 transferQty = 0;
    };

    explicit BatchCollateralWidget(QWidget *parent = nullptr);
    ~BatchCollateralWidget() override;

    void setTransferSide(int side);

    // Read access for the desk and its tests.
    int transferSide() const { return m_transferSide; }
    const QStringList &rowKeys() const { return m_rowKeys; }
    const std::map<QString, CollateralRow> &rows() const { return m_rows; }
    const QList<quint64> &pendingQueryIds() const { return m_pendingQueryIds; }
    OrderMessageWidget *confirmDialog() const;
    SendThread *sender() const { return m_sender; }
    // The warning of the last transfer about ticked rows left out for want of a credit account.
    QString lastWarning() const { return m_lastWarning; }

public slots:
    void slotRefreshBtnClicked();
    void slotTransferBtnClicked();
    void slotComboCreditAccountChanged(int index);
    void slotQtyLineEditFinished();
    void slotTableItemClicked(int row, int column);
    void slotSelectAllBtnClicked();
    void slotReverseAllBtnClicked();
    void slotRadioButtonClicked(QAbstractButton *button);
    void slotCheckBoxStageChanged(int row, int state);
    void slotCreditCashPositionChanged(QVariantMap data);
    void slotShareRemoved(QVariantMap data);

signals:
    void sigSendEntrust(QList<TSSingleEntrustField> entrustList);

private:
    void buildForm();
    void initWidget();
    void initAccountRelation();
    void initCreditAccountCombo();
    void initTable();
    void loadPositions(bool query);
    void queryCreditCashPosition(const QString &creditAccount);
    void loadCreditCashPositions(const QString &creditAccount);
    void loadSharePositions(const QString &account);
    bool dropVanishedCashRows(const QString &creditAccount);
    void merge(const QString &key, const TSShareEntityField &position);
    void refreshTable();
    void fillEntrust(
        const QString &account, const TSShareEntityField &position, qint64 quantity, TSSingleEntrustField &entrust);
    void onConfirmClosed(const QList<TSSingleEntrustField> &orders);
    void finishQtyEdit(QLineEdit *editor);

    std::map<QString, CollateralRow> m_rows;
    QStringList m_rowKeys;
    std::map<QString, QString> m_creditToRelative;
    std::map<QString, QString> m_relativeToCredit;
    int m_transferSide = 22;
    QButtonGroup *m_quantityGroup = nullptr;
    QPointer<OrderMessageWidget> m_confirmDialog;
    bool m_useLocalCashPosition = false;
    QList<quint64> m_pendingQueryIds;
    SendThread *m_sender = nullptr;
    QThread *m_senderThread = nullptr;
    QString m_lastWarning;

    QComboBox *m_creditAccountCombo = nullptr;
    QComboBox *m_fundAccountCombo = nullptr;
    QPushButton *m_transfer = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_reverseSelect = nullptr;
    QPushButton *m_refresh = nullptr;
    QRadioButton *m_zero = nullptr;
    QRadioButton *m_half = nullptr;
    QRadioButton *m_all = nullptr;
    HVTableWidget *m_table = nullptr;
};

} // namespace margindesk
