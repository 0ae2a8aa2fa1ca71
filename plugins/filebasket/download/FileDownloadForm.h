#pragma once

// The account data download page: per fund account the kinds of data to write, the algo status switch, the
// directory and the refresh interval; start and stop; the update-time table and the per-minute count chart. The
// form writes no file itself: it hands the choices to the download service, gives the service its worker thread,
// and relays the updates the panel forwards to it.

#include "DownloadTypes.h"
#include "FundAccountModel.h"

#include <QMap>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace filebasket {

class FileDownloadService;
class DownloadServiceThread;

class FileDownloadForm : public QWidget
{
    Q_OBJECT

public:
    // The service is the process-wide one unless another is given (tests).
    explicit FileDownloadForm(QWidget *parent = nullptr, FileDownloadService *service = nullptr);
    ~FileDownloadForm() override;

    // Where refusals go; a modal warning box unless replaced (tests record them).
    void setWarningHandler(std::function<void(const QString &)> handler);
    bool isRunning() const;
    QStringList accounts() const { return m_accounts; }
    QMap<int, bool> optionStates() const { return m_optionStates; }
    FileDownloadService *service() const { return m_service; }
    QCustomPlot *chart() const { return m_chart; }
    FundAccountModel *updateTimeModel() const { return m_model; }
    // The kind of the 1-based option position: 0 ordinary, 1 credit, 2 none.
    int accountKindOfButton(int position) const;

signals:
    void signalOrderStatusUpdated(QVariantMap update);
    void signalExecutionUpdated(QVariantMap update);
    void signalFundUpdated(QVariantMap update);
    void signalPositionUpdated(QVariantMap update);
    void signalAlgoTaskUpdated(QVariantMap update);
    void signalContractUpdate(QVariantMap update);
    void signalQuotaUpdate(QVariantMap update);
    void signalAccountOptionChanged(filebasket::AccountOptions options);

public slots:
    void onUserOptionBtnClicked();
    void on_pushButton_browse_clicked();
    void slotAutoDownloadIsChecked(bool isChecked);
    void on_pushButton_start_clicked();
    void onComboBox_fundAccountCurrentIndexChanged(const QString &strAccount);
    void onOrderNumData(filebasket::MinuteCounts mapData);
    void onDealNumData(filebasket::MinuteCounts mapData);
    void onAccountTimeInfoRefreshed(filebasket::AccountUpdateTimes times);
    void on_refreshTimeEdittingFinished();
    void onParaChanged();
    void on_checkBox_algoStatus_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void initFundAccountOptions();
    void initCountChart();
    void setUserOptionButtonState(unsigned int index, bool selected, int kind);
    void loadUserOptions();
    void saveUserOptions();
    void clearAccountOptions();
    QString getFromConfig(const QString &key) const;
    void saveToConfig(const QString &key, const QString &value) const;
    void warn(const QString &text);
    void fillGraph(int graph, const QMap<int, int> &counts);

    QMap<int, QPushButton *> m_optionButtons;
    QMap<int, bool> m_optionStates;
    FileDownloadService *m_service = nullptr;
    std::unique_ptr<DownloadServiceThread> m_serviceThread;
    QStringList m_accounts;
    unsigned int m_optionCount = 0;
    bool m_autoStarted = false;
    QString m_chartAccount;
    FundAccountModel *m_model = nullptr;
    QVector<AccountTimeRow> m_rows;
    QStringList m_ordinaryAccounts;
    std::function<void(const QString &)> m_warn;

    QLineEdit *m_dir = nullptr;
    QLineEdit *m_refresh = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_start = nullptr;
    QCheckBox *m_algo = nullptr;
    QTableView *m_table = nullptr;
    QWidget *m_algoTimeRow = nullptr;
    QLabel *m_algoStatusLabel = nullptr;
    QLabel *m_algoTime = nullptr;
    QComboBox *m_accountBox = nullptr;
    QCustomPlot *m_chart = nullptr;
    QWidget *m_optionContent = nullptr;
};

} // namespace filebasket
