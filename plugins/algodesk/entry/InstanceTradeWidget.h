#pragma once

#include "BasketEntrustItem.h"
#include "SubjectInfoTrade.h"
#include "confirm/AlgoOrderMessageWidget.h"

#include <TradeRecords.h>

#include <QDate>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class AlgoTaskParamWidget;
class HVCommonDialog;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace algodesk {

class InstanceTradeOperatorWidget;
class PortfolioManagement;

// What the algo parameter editor holds at order time: the algorithm and its window.
struct AlgoTaskInputs
{
    QString fundAccount;
    QString algoCode;
    QString agentCode;
    QString startTime; // "hh:mm:ss"
    QString endTime;
    QString paramText;
    QDate day; // the local date the window's times belong to
};

// Turns order rows into algo task records; every record gets a fresh client sequence id in kalOrderNo.
class AlgoTaskBuilder
{
public:
    static TSAlgoTaskField build(const AlgoTaskInputs &in, const BasketEntrustItem &item, int batchNo);
    // Below this a row's price means "no limit": the task goes out as a market order.
    static constexpr double MinLimitPrice = 1e-7;
};

// The first line an instance order file must start with, and how the entry reads it: GBK unless a byte-order
// mark says otherwise. Returns false when the file cannot be read or is empty.
bool readInstanceFileFirstLine(const QString &path, QString &firstLine);
QString instanceFileHeader();

// The order panel on the left of the algo desk: fund account, where the rows come from (a basket, the
// positions, an instance file), the total volume, the side and the algorithm; it turns the rows of the rows
// editor into one algo task per row under one batch number and shows them in the confirmation window.
class InstanceTradeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit InstanceTradeWidget(QWidget *parent = nullptr);
    ~InstanceTradeWidget() override;

    void setOperatorWidget(InstanceTradeOperatorWidget *widget);
    void initFundAccounts();

    // The steps behind the two file buttons, after their file dialogs.
    void loadInstanceFile(const QString &path);
    void saveTemplateTo(const QString &target);

    bool checkOrderInputs();
    AlgoTaskInputs currentInputs();
    TSAlgoTaskField buildAlgoTask(const BasketEntrustItem &item, int batchNo);
    QStringList pendingOrderNos() const { return m_pending; }
    AlgoOrderMessageWidget *confirmWindow() const { return m_confirm; }
    AlgoTaskParamWidget *paramWidget() const { return m_param; }
    QString rememberedLocation() const { return m_location; }
    int splitUnit() const { return m_splitUnit; }
    QString basketIdOf(const QString &name) const { return m_basketIds.value(name); }
    static QList<SubjectInfoTrade> loadPositionRows(const QString &fundAccount, bool availableOnly, QStringList &keys);

signals:
    void signal_zijinzhanghao_indexChanged(QString fundAccount);
    void signalXuanzezuheCurrentIndexChanged(QString portfolioId);
    void signalJiaoYiZongLiangChanged(int index);
    void signalChangedOrderCount(QString number, int type);
    void signal_xuanzesuanfa_indexChanged(QString algoId);
    void signalWeituofangxiangChanged(int side);
    void signalLoadCsvFile(QString path);

public slots:
    void on_comboBox_zijinzhanghao_currentIndexChanged(const QString &fundAccount);
    void on_comboBox_xuanzezuhe_currentIndexChanged(const QString &portfolioName);
    void on_comboBox_jiaoyizongliang_currentIndexChanged(int index);
    void on_lineEdit_shuliang_textChanged(const QString &count);
    void on_lineEdit_jine_textChanged(const QString &amount);
    void on_comboBox_weituofangxiang_currentIndexChanged();
    void slotBtnGroupClicked(QAbstractButton *button);
    void on_pushButton_xuanzewenjian();
    void on_pushButton_yanglixiazai();
    void slotPushButtonWeiHuLanZi();
    void slotPushButtonYiJianXiaDan();
    void slotEntrust();
    void slotCurrentRowEntrust(algodesk::SubjectInfoTrade subjectInfoTrade);
    void slotTotalAmount(double totalAmount);
    void slotAlgoCodeChanged();
    void slotPortfolioInfoChanged(QVariant varlstPortfolio);
    void on_showHint(int type);
    void slotCreateAlgoInstanceResult(QVariantMap data);

private:
    void buildForm();
    void openConfirmation(const QList<TSAlgoTaskField> &tasks);
    void onConfirmClosed();
    void applyBasketMode();
    void applyFileMode();
    int warn(const QString &title, const QString &text, int button = 1);

    QWidget *m_form = nullptr;
    QComboBox *m_account = nullptr;
    QRadioButton *m_basketRadio = nullptr;
    QRadioButton *m_fileRadio = nullptr;
    QButtonGroup *m_modeGroup = nullptr;
    QLabel *m_basketLabel = nullptr;
    QComboBox *m_basket = nullptr;
    QPushButton *m_maintain = nullptr;
    QLabel *m_fileLabel = nullptr;
    QLineEdit *m_file = nullptr;
    QPushButton *m_chooseFile = nullptr;
    QPushButton *m_template = nullptr;
    QLabel *m_volumeLabel = nullptr;
    QComboBox *m_volume = nullptr;
    QLabel *m_quantityLabel = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLabel *m_amountLabel = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_sideLabel = nullptr;
    QComboBox *m_side = nullptr;
    QLabel *m_estimate = nullptr;
    QPushButton *m_orderButton = nullptr;
    AlgoTaskParamWidget *m_param = nullptr;
    HVCommonDialog *m_maintainDialog = nullptr;
    PortfolioManagement *m_portfolio = nullptr;
    InstanceTradeOperatorWidget *m_operator = nullptr;
    QPointer<AlgoOrderMessageWidget> m_confirm;
    QStringList m_confirmOrderNos; // the task numbers the open window holds
    QString m_fundAccount;
    QString m_basketName;
    QString m_location;
    QMap<QString, QString> m_basketIds;
    QStringList m_basketNames;
    QStringList m_pending;
    int m_splitUnit = 4;
    bool m_fileMode = false;
};

} // namespace algodesk
