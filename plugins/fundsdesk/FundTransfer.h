#pragma once

#include <VexBizLogic.h>
#include <VexBusinessRecords.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class FundTransferDetailModel;
class HVTableView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The fund allocation page: moves cash of one fund account between its counters (centralised, fast, or the
// fast counter's Shanghai and Shenzhen parts), shows each counter's balances and lists the allocation records.
//
// An allocation counts as done only on its own reply (matched by client sequence id) without an error code; without
// one in time the page says the result is unknown and re-queries balances and records, and a late reply still
// shows its result.
class FundTransfer : public QWidget
{
    Q_OBJECT

public:
    explicit FundTransfer(QWidget *parent = nullptr);
    ~FundTransfer() override;

    // The warning box; tests answer it themselves.
    using Prompt = std::function<int(QWidget *parent, const QString &title, const QString &text)>;
    void setPrompt(Prompt prompt) { ask = std::move(prompt); }
    void setReplyTimeout(int msec) { replyTimeoutMsec = msec; }

    FundTransferDetailModel *recordsModel() const { return model; }
    int pendingAllocations() const { return pending.size(); }
    // The client sequence ids of the two balance queries sent last.
    QStringList pendingBalanceIds() const { return pendingBalanceSeqIds.values(); }

    // The fund accounts of counter types 5 to 8, in the store's order.
    static QStringList allocationAccounts();

signals:
    void noticeShown(const QString &title, const QString &text);

public slots:
    void onTransferReply(QVariantMap data);
    void onTransferRecordReply(QVariantMap data);
    void onAllFundReply(QVariantMap data);

private slots:
    void on_pushButton_transfer_clicked();
    void on_lineEdit_transAmount_textEdited(const QString &text);
    void on_comboBox_account_currentIndexChanged(const QString &text);
    void on_comboBox_out_currentIndexChanged(const QString &text);
    void on_comboBox_in_currentIndexChanged(const QString &text);
    void on_pushButton_update_clicked();
    void on_pushButton_search_clicked();
    void showChinese();
    void doFundTransfer();
    void slotFundAccountLogin(QVariantMap data);

private:
    void buildForm();
    void initInputs();
    void initAccountList();
    void fillCounterLists();
    void queryAllFunds();
    void queryTransferRecords();
    void sendTransfer(int category, int marketCode, double amount);
    void allocationTimedOut(const QString &seqId);
    void refreshFundLabels();
    void toast(const QString &title, const QString &text);
    void warn(const QString &title, const QString &text);
    int partitionType() const;
    QString selectedAccount() const;
    static QString tradeAccountOf(const QString &fundAccount);

    bool inputValid = true;
    FundTransferDetailModel *model = nullptr;
    QStringList accountList;
    QMap<QString, QList<VexKalFund>> accountFunds;
    // Allocations sent and not answered, by client sequence id; true once its wait ran out.
    QHash<QString, bool> pending;
    QSet<QString> pendingBalanceSeqIds;
    int splitUnit = 4;
    int replyTimeoutMsec = 3000;
    Prompt ask;

    QComboBox *comboAccount = nullptr;
    QPushButton *buttonUpdate = nullptr;
    QComboBox *comboOut = nullptr;
    QComboBox *comboIn = nullptr;
    QLineEdit *lineAmount = nullptr;
    QLabel *labelChinese = nullptr;
    QPushButton *buttonTransfer = nullptr;
    QPushButton *buttonSearch = nullptr;
    HVTableView *tableView = nullptr;
    QLabel *nameLabels[9] = {};
    QLabel *valueLabels[9] = {};
};
