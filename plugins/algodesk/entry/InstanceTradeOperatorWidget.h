#pragma once

#include "BasketEntrustItem.h"
#include "SubjectInfoTrade.h"
#include "basket/SubjectInfo.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

class HVHorizontalHeaderView;
class HVTableView;
class QCheckBox;
class QPushButton;

namespace algodesk {

class OperatorDetailDelegate;
class OperatorDetailModel;

// What one instance-file load did: the counts and line lists of its summary box.
struct InstanceFileReport
{
    QString fileName;
    int taken = 0;
    int errors = 0;
    int duplicates = 0;
    QString errorLines; // "2,5" or "0"
    QString duplicateLines; // likewise
    QString summary() const;
};

// The right-hand part of the desk's top area: the rows the order entry is about to send as algo tasks, in a
// table over OperatorDetailModel. It follows the order entry's choices, loads a basket's rows or an instance
// file, adds a security by hand, deletes and hides rows, and turns the checked rows into order items.
class InstanceTradeOperatorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit InstanceTradeOperatorWidget(QWidget *parent = nullptr);
    ~InstanceTradeOperatorWidget() override;

    bool getEntrustItems(QList<BasketEntrustItem> &items);
    void clearRows();
    OperatorDetailModel *model() const { return m_model; }
    HVTableView *tableView() const { return m_table; }
    HVHorizontalHeaderView *header() const { return m_header; }

    // Loads an instance file into the table and reports what it took; slotLoadCsvFile shows the report.
    InstanceFileReport loadInstanceFile(const QString &path);
    void fillSubjectFromQuote(const QString &key, SubjectInfo &subject);
    bool readQuoteTexts(const QString &key, QString &preClose, QString &upper, QString &lower, QString &last);

signals:
    void signalPiLiangXiaDan();
    void signalCurrentRowEntrust(algodesk::SubjectInfoTrade subjectInfoTrade);
    void signalTotalAmount(double totalAmount);

public slots:
    void on_zijinzhanghao_indexChanged(QString fundAccount);
    void on_xuanzezuhe_indexChanged(QString portfolioName);
    void on_xuanzesuanfa_indexChanged(QString algoId);
    void slotWeituofangxiangChanged(int side);
    void on_jiaoyizongliang_Changed(int index);
    void on_shuliang_Or_jineTextChanged(QString count, int type);
    void slotPortfolioDetailsChanged(QStringList lcurrSubjectId, QVariant lcurrSubjectInfo);
    void slotLoadCsvFile(QString path);
    void on_pushButton_zengjia_clicked();
    void on_pushButton_shanchu_clicked();
    void on_pushButton_piliangxiadan_clicked();
    void on_checkBox_tichuzhangting_clicked(bool bCheck);
    void on_checkBox_tichudieting_clicked(bool bCheck);

private:
    struct Form;
    // Quotes named by the hub on the bus's thread, waiting for the next refresh of the table.
    struct QuoteInbox
    {
        QMutex mutex;
        QSet<QString> keys;
        bool scheduled = false;
    };
    static constexpr int QuoteRefreshMs = 40;
    bool isPositionBasket() const;
    void flushQuotes();

    Form *ui;
    HVTableView *m_table = nullptr;
    OperatorDetailModel *m_model = nullptr;
    OperatorDetailDelegate *m_delegate = nullptr;
    HVHorizontalHeaderView *m_header = nullptr;
    QString m_fundAccount;
    QString m_portfolioName;
    int m_volumeMode = 0;
    int m_side = 1;
    QString m_algoId;
    QStringList m_loadedKeys;
    QList<SubjectInfoTrade> m_basketSubjects;
    int quoteAttempts = 0;
    std::shared_ptr<QuoteInbox> m_quoteInbox = std::make_shared<QuoteInbox>();
};

} // namespace algodesk
