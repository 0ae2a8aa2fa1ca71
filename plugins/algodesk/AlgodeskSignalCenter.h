/*
 * Declares the signals through which the desk's parts talk without knowing one another: a sender
 * emits on the shared instance and whoever connected receives. The class keeps no data and has no
 * logic of its own. The arguments are all basic or Qt built-in types passed by value, so queued
 * connections can copy them between threads without further meta-type registration.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace algodesk {

// The algo desk's process-wide signal hub. The desk's bus endpoint emits the bus traffic here (on the bus's
// dispatcher threads), and the desk's widgets, the algo task views and the basket data worker exchange their
// requests through it. Every map signal carries the bus payload as delivered.
class AlgodeskSignalCenter : public QObject
{
    Q_OBJECT

public:
    // The first call may come from any thread, since C++ initialises a function-local static
    // exactly once.
    static AlgodeskSignalCenter *GetInstance();

signals:
    void signaladdPortfolioInfoReply();
    void signalupdatePortfolioInfoReply();
    void signaldelPortfolioInfoReply();
    void siganlqueryPortfolioInfoById();
    void signaladdPortfolioDetailReply();
    void signalupdatePortfolioDetailReply();
    void signaldelPortfolioDetailReply();
    void signalqueryPortfolioDetailById();
    void signalPortfolioInfoUpdate();
    void signalPortfolioDetailUpdate(QVariantMap data);
    void signalQuoteUpdated(QVariantMap data);
    void signalExecutionUpdated(QVariantMap data);
    void signalPositionUpdated(QVariantMap data);
    void signalOrderStatusUpdated(QVariantMap data);
    // Emitted for OMS and credit entrust replies alike; a receiver that must tell them apart has
    // only the map to go by.
    void signalOmsOrderStatusUpdate(QVariantMap data);
    void signalFundUpdated();
    void signalCreditFundUpdated();
    void signalCreditMarginUpdated();
    void signalPortfolioDetailsChanged(QString basket_id);
    void signalAddPortfolioInstance(QString fundAccount, QString portfolioName, QString portfolioId,
        QString entrustWay, int entrustAmount, double entrustBalance, int side);
    void signalOrderEntrusts(QString instanceId);
    void signalKalEntrustRequestForProgressSummery();
    void signalKalEntrustRequestForProgressDetails();
    void showHint(int type, QString key = QString());
    void showHint_management(int type);
    void basketIsEdited();
    void sigPortfolioInfoChanged(QVariant varlstPortfolio);
    void sigPortfolioDetailsChanged(QStringList lcurrSubjectId, QVariant lcurrSubjectInfo);
    void sigQueryPortfolioInstance(QVariant mapKeyWordFundToNI, QVariant mapKeyWordNameToInstanceId,
        QVariant mapAllProgressDetailsInfo, QVariant list, QVariant plist);
    void sigResetComboBox();
    void signalBasketIsOnProgress(QString basketName, bool isFinished);
    void addIntom_lstCurrentAllOrderId(QString order, int num);
    void basketDetailClear();
    void basketDetailChanged(QVariant data);
    void basketTreeChanged(QVariant varlstPortfolio);
    // Reports an instance-add reply: the flag is true only for return code 0, and otherwise the id
    // is empty.
    void signalServiceFinished(bool isjudge, QString InstanceId);
    // Emitted by the desk on its first load and again for each text that the host sends to the
    // page.
    void sigQueryPortfolioInfo();
    void sigQueryPortfolioDetails(QString m_strCurrBasketId, int source);
    void signalsendupdatePortfolioDetailReq(QVariant data, QString m_currBasketId);
    void signalsendaddPortfolioInfoReq(QString basketName);
    void signalsenddelPortfolioInfoReq(QString basketId);
    void signalsendupdatePortfolioInfoReq(QString basketName, QString m_currBasketId);
    void sigCommandTrade();
    void productCommand(QVariantMap data);
    void queryAllContractInfosResult(QVariantMap data);
    // Follows sigAlgoTaskUpdate for the same reply, this time with the payload as a map.
    void createAlgoInstanceResult(QVariantMap data);
    void addCreateTaskBatchIds(QVariant);
    // Algodesk connects this to the page's signal of the same name, so a text emitted here goes
    // out to the host.
    void signalSendInfoToModule(QString moduleID, QString info);
    void signalETFBasketInfoChange(QVariant etfBasketInfo);
    // The endpoint emits this for the task event, the task query reply and the task reply, without
    // saying which one it was.
    void sigAlgoTaskUpdate(QVariant data);
    void signalUpdateAlgoInstanceTrees(QVariant data);

private:
    // Private, so outside code can get a hub only through GetInstance.
    AlgodeskSignalCenter() = default;
};

} // namespace algodesk
