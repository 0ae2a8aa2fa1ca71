#pragma once

// The file upload page: the request and reply directories, how the request directory is scanned (at an interval
// or once per key press), start and stop of the file-order pipeline, and the intake of the replies that the
// statistics are counted from. Settings are kept per login user in the client's settings file.

#include "DetailInfoDialog.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShortcut;
class QTableView;
class QTimer;

namespace filebasket {

class CancelResult;
class FileOrderPipeline;
class FileStatisticStore;
class BillStatisticsModel;
class DetailInfoDelegate;
class KeyLineEdit;
class OrderResult;
class ProcessResultModel;

class FileProcessForm : public QWidget
{
    Q_OBJECT

public:
    struct Parts
    {
        FileOrderPipeline *pipeline = nullptr; // the process-wide ones when null
        FileStatisticStore *store = nullptr;
        OrderResult *orderResults = nullptr;
        CancelResult *cancelResults = nullptr;
    };
    explicit FileProcessForm(QWidget *parent = nullptr);
    FileProcessForm(QWidget *parent, const Parts &parts);
    ~FileProcessForm() override;

    // Where warnings go; a modal warning box unless replaced (tests record them).
    void setWarningHandler(std::function<void(const QString &)> handler);
    bool isRunning() const;
    bool everStarted() const { return m_started; }
    bool autoStart() const { return m_autoStart; }
    bool autoDownload() const { return m_autoDownload; }
    QShortcut *shortcut() const { return m_shortcut; }
    // How many statistics refreshes found replies to count.
    int refreshCount() const { return m_refreshCount; }
    ProcessResultModel *fileModel() const { return m_fileModel; }
    BillStatisticsModel *accountModel() const { return m_accountModel; }
    QTableView *fileTable() const { return m_fileTable; }
    // The open detail dialog, null when none is open.
    DetailInfoDialog *detailDialog() const { return m_detailDialog; }
    // Completes a detail record from the data store's copy of its order (the original order of a cancel line).
    static void fillDetailRecord(DetailInfo &record);

    void getFromConfig(const QString &key, QString &value) const;
    void saveToConfig(const QString &key, const QString &value) const;
    void saveConfig() const;

    // Called on the bus thread by the result writers.
    void on_orderReply(const QVariantMap &reply);
    void on_cancelOrderReply(const QVariantMap &reply);

signals:
    void signalAutoDownloaIsChecked(bool isChecked);

public slots:
    void on_pushButton_start_clicked();
    void on_pushButton_requestBillBrowser_clicked();
    void on_pushButton_replyBillBrowser_clicked();
    void on_pushButton_requestOrder_clicked();
    void on_shortCut_refresh();
    void on_HotKeyDown(const QString &key);
    void onParaChanged();
    void on_refreshTimeEdittingFinished();
    void on_checkBox_autoStart_clicked(bool checked);
    void on_checkBox_clicked(bool checked);
    void slotAlgoTaskReply(const QVariantMap &data);
    void slotAlgoOperateReply(const QVariantMap &data);
    void onRefreshStatistics();
    void onRefreshDir();
    void slotOnItemClicked(const QString &fileName);
    void slotOnWidgetClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void setUpTables();
    void loadConfig();
    void warn(const QString &text);
    void algoReply(const QVariantMap &data, bool operation);
    // Writes the results the journal still owes, then starts sending; waits for every page of the day's orders.
    void recoverThenSend();

    Parts m_parts;
    std::function<void(const QString &)> m_warn;
    QLineEdit *m_requestDir = nullptr;
    QLineEdit *m_replyDir = nullptr;
    QPushButton *m_requestBrowse = nullptr;
    QPushButton *m_replyBrowse = nullptr;
    QRadioButton *m_timeRadio = nullptr;
    QRadioButton *m_keyRadio = nullptr;
    QLineEdit *m_interval = nullptr;
    QPushButton *m_requestOrder = nullptr;
    KeyLineEdit *m_hotKey = nullptr;
    QPushButton *m_start = nullptr;
    QCheckBox *m_autoStartBox = nullptr;
    QCheckBox *m_autoDownloadBox = nullptr;
    QShortcut *m_shortcut = nullptr;
    QTimer *m_statisticsTimer = nullptr;
    QTimer *m_refreshTimer = nullptr;
    ProcessResultModel *m_fileModel = nullptr;
    BillStatisticsModel *m_accountModel = nullptr;
    QTableView *m_fileTable = nullptr;
    QTableView *m_accountTable = nullptr;
    DetailInfoDelegate *m_detailDelegate = nullptr;
    QPointer<DetailInfoDialog> m_detailDialog;
    bool m_started = false;
    QMetaObject::Connection m_dayReadWait;
    bool m_recovered = false;
    bool m_autoDownload = false;
    bool m_autoStart = false;
    int m_refreshCount = 0;

    QMutex m_orderReplyMutex;
    QMutex m_cancelReplyMutex;
    QList<QVariantMap> m_pendingOrderReplies;
    QList<QVariantMap> m_orderRepliesInWork;
    QList<QVariantMap> m_pendingCancelReplies;
    QList<QVariantMap> m_cancelRepliesInWork;
};

} // namespace filebasket
