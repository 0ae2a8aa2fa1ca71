#pragma once

#include <VexBizLogic.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class BankTransferDetailModel;
class HVTableView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The bank-securities transfer page: the transfer form with the account's withdrawable and available cash on the
// left, the transfer history of one account with its query and export on the right.
//
// A transfer counts as done only on its own reply (matched by its kalOrderNo); without one in time the page says
// the result is unknown and reloads balances and history, and a late reply still shows its result. Typed
// passwords live only in the request record of the send, wiped as soon as it returns.
class BankTransferWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BankTransferWidget(QWidget *parent = nullptr);
    ~BankTransferWidget() override;

    // The question before a transfer: returns 3 for OK. Tests answer it themselves.
    using Prompt = std::function<int(QWidget *parent, const QString &title, const QString &text)>;
    void setPrompt(Prompt prompt) { ask = std::move(prompt); }
    // How long a transfer waits for its reply before its result counts as unknown (3000 ms).
    void setReplyTimeout(int msec) { replyTimeoutMsec = msec; }
    // The history export's file, instead of asking with a save dialog.
    void setExportFileChooser(std::function<QString(const QString &proposed)> chooser)
    {
        chooseExportFile = std::move(chooser);
    }

    BankTransferDetailModel *historyModel() const { return model; }
    int pendingTransfers() const { return pending.size(); }
    // The client sequence ids of the history queries still waiting for their reply.
    QList<qint64> pendingHistoryIds() const { return pendingHistoryQueries; }
    bool exportRunning() const { return exporting; }
    // History replies whose rows are still being built on a worker (including superseded ones).
    int historyBuildsRunning() const { return historyBuilds; }

    // The fund accounts of counter types 7, 9 and 10, in the store's order.
    static QStringList transferAccounts();

signals:
    // Every toast and warning the page shows: its title and its text.
    void noticeShown(const QString &title, const QString &text);
    void exportFinished(bool ok, const QString &fileName);

private slots:
    void on_comboFundAccTrade_currentIndexChanged(const QString &text);
    void on_comboDirection_currentIndexChanged(int index);
    void on_comboBank_currentIndexChanged(int index);
    void on_transferBtn_clicked();
    void on_searchBtn_clicked();
    void on_exportBtn_clicked();

    void slotFundAccountLogin(QVariantMap data);
    void slotFundUpdate(QVariantMap data);
    void slotMarginFundUpdate(QVariantMap data);
    void slotSecTransferResponse(QVariantMap data);
    void slotSecTransferCustBankResponse(QVariantMap data);
    void slotSecTransferHistoryResponse(QVariantMap data);

private:
    struct PendingTransfer
    {
        QString fundAccount;
        int direction = 0;
        double amount = 0;
        bool timedOut = false;
    };

    void buildForm();
    void setUpHistoryTable();
    void fillAccountCombos();
    void updatePasswordFields();
    void clearForm();
    void queryCustomerBanks(const QString &fundAccount);
    void refreshBalance(const QString &fundAccount);
    void showFund(const QString &fundAccount);
    void transferTimedOut(const QString &orderNo);
    void toast(const QString &title, const QString &text);
    int warn(const QString &title, const QString &text);
    void selectDetailAccount(const QString &fundAccount);

    BankTransferDetailModel *model = nullptr;
    QList<qint64> pendingHistoryQueries;
    // Counts history queries and accepted replies: a build of rows shows only if nothing came after it.
    int historyGeneration = 0;
    int historyBuilds = 0;
    QMap<QString, QMap<QString, TSBankAccountField>> bankAccounts;
    // Transfers sent and not answered, by kalOrderNo; one that timed out stays until its reply.
    QHash<QString, PendingTransfer> pending;
    int replyTimeoutMsec = 3000;
    bool exporting = false;
    Prompt ask;
    std::function<QString(const QString &)> chooseExportFile;

    QComboBox *comboFundAccTrade = nullptr;
    QComboBox *comboDirection = nullptr;
    QComboBox *comboBank = nullptr;
    QComboBox *comboCurrency = nullptr;
    QComboBox *comboFundAccDetail = nullptr;
    QLabel *labelFundPassword = nullptr;
    QLabel *labelBankPassword = nullptr;
    QLineEdit *lineEditPasswordFund = nullptr;
    QLineEdit *lineEditPasswordBank = nullptr;
    QLabel *labelAdvisable = nullptr;
    QLabel *labelAvailable = nullptr;
    QLineEdit *lineEditMoney = nullptr;
    QPushButton *transferBtn = nullptr;
    QPushButton *searchBtn = nullptr;
    QPushButton *exportBtn = nullptr;
    HVTableView *tableViewDetail = nullptr;
};
