#pragma once

#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

class HVTableView;
class QDateEdit;
class QLabel;
class QLayout;
class QPushButton;
class QSpacerItem;
class QStandardItemModel;
class QTimer;

namespace multiacctdesk {

// The allotment-number and winning-lot query pages are one page with different records: a date range, one
// query per logged-in subscription account, the answers classified (failed, no records, records) and the
// table built once every account has answered. A cycle keeps the client sequence ids it sent: answers of an
// earlier cycle are ignored, and a time-out ends a cycle whose accounts stay silent, naming them, so the page
// never waits for good.
class NewIssueSearchForm : public QWidget
{
    Q_OBJECT

public:
    struct Column
    {
        QString header;
        bool rightAligned = false;
        QString skinKey;
    };

    ~NewIssueSearchForm() override;

    // Runs a query cycle; the desk calls it once, right after creating the page.
    void refresh();
    // How long a cycle waits for its answers.
    void setReplyTimeout(int milliseconds);

    QStandardItemModel *tableModel() const { return m_model; }
    QString resultText() const;
    bool waiting() const { return !m_pending.isEmpty(); }
    // The accounts whose answers the cycle still waits for.
    QStringList pendingAccounts() const { return m_pending.values(); }
    QString startDate() const { return m_startDate; }
    QString endDate() const { return m_endDate; }

public slots:
    // Starts a query cycle (the page's own update; not QWidget's repaint).
    void startQuery();
    void on_pushButton_update_clicked();
    void on_pushButton_search_clicked();
    void slotFundAccountLogin(QVariantMap data);
    // One account's answer.
    void onReply(QVariantMap data);

protected:
    NewIssueSearchForm(const QString &objectName, const QString &buttonSuffix, int outerSpacing,
        const QVector<Column> &columns, const QString &replyType, QWidget *parent);

    // Fills and sends one request for the account over startDate()..endDate(); returns its client sequence id.
    virtual QString sendQuery(const QString &fundAccount) = 0;
    virtual void clearStore() = 0;
    virtual void clearRecords() = 0;
    // Copies the account's records from the store into the page.
    virtual void takeRecords(const QString &fundAccount) = 0;
    // The display rows of the records taken, grouped by account in the order of fundAccounts().
    virtual QList<QStringList> buildRows() const = 0;
    virtual QString failureText() const = 0;

    const QStringList &fundAccounts() const { return m_fundAccounts; }
    static QString accountTypeText(const QString &fundAccount);
    static QString exchangeName(int market);
    // A bounded display text: at most 63 bytes of UTF-8, cut on a character boundary.
    static QString bounded(const QString &text);

private:
    void completionCheck();
    void finishCycle(const QList<QStringList> &rows, const QString &line, bool blank);
    void onTimeout();
    void buildModel(const QList<QStringList> &rows);

    QVector<Column> m_columns;
    QString m_replyType;
    QStringList m_fundAccounts;
    QStringList m_noInfoAccounts;
    QString m_startDate;
    QString m_endDate;
    int m_replyCount = 0;
    int m_emptyCount = 0;
    int m_failCount = 0;
    int m_queryCount = 0;
    // The cycle's unanswered requests: client sequence id -> fund account.
    QMap<QString, QString> m_pending;
    QTimer *m_timer = nullptr;
    QStandardItemModel *m_model = nullptr;
    HVTableView *m_table = nullptr;
    QDateEdit *m_begin = nullptr;
    QDateEdit *m_end = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_update = nullptr;
    QLabel *m_result = nullptr;
    QSpacerItem *m_spacer = nullptr;
    QLayout *m_holderLayout = nullptr;
    bool m_cycleOpen = false;
};

} // namespace multiacctdesk
