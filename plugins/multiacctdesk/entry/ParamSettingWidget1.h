#pragma once

#include <ParamHeaderForm.h>
#include <TradeRecords.h>

#include <QString>
#include <QStringList>
#include <QWidget>

class AlgoTaskParamWidget;
class QButtonGroup;
class SecurityTool;

class tst_MultiParamSettingWidget1;

namespace multiacctdesk {

// The parameter strip at the top of each buy and sell page: common or algo mode, single-account mode, the
// security code, and either the offer type with its over-price or the algo parameters. It offers only the offer
// types that the security's market and type allow and announces each choice; it owns no order.
class ParamSettingWidget1 : public QWidget
{
    Q_OBJECT

public:
    explicit ParamSettingWidget1(QWidget *parent = nullptr);
    ~ParamSettingWidget1() override;

    void setSecurityInfo(const TSMdcSecurityInfoField &info);
    void setOfferType(int type);
    void setSecurityCode(const QString &code);
    // What the code edit shows now.
    QString securityCodeText() const;
    void focusSecurityEdit();
    void setAlgoFundAccounts(const QStringList &accounts);
    void setAlgoButtonVisible(bool visible);
    QString algoAgentCode();
    QString algoCode();
    QString algoStartTime();
    QString algoEndTime();
    QString algoParamText();

    int modeType() const { return m_modeType; }
    int offerType() const { return m_offerType; }
    double overPrice() const { return m_overPrice; }
    AlgoTaskParamWidget *algoWidget() const { return m_algoParams; }

    // The offer types offered for a security, in list order.
    static QList<int> offerTypesFor(int securityType, int marketCode);
    static QString offerTypeText(int offerType);
    // The value cut (not rounded) to the decimals as the decimal number it stands for: 0.29 stays 0.29.
    static double truncateDecimals(double value, int decimals);

signals:
    void sigCommonOfferTypeChange(int offerType);
    void sigCommonOverPriceChange(double price);
    void sigModeTypeChanged(int modelType);
    void sigIsSingleMode(int);
    void securityCodeChanged(QString);
    // Every change of the code edit's text, typed or set.
    void securityTextChanged(QString text);
    void sigKeyChanged();

public slots:
    void slotCommonBtnClicked();
    void slotIntelligenceBtnClicked();
    void slotOfferTypeChanged(int index);
    void slotCommonOverPriceChanged();
    void slotChangeWidgetHeight(int);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ::tst_MultiParamSettingWidget1;

    void fillOfferTypes();
    void setOverPriceRowVisible(bool on);
    void updateHeight();

    TSMdcSecurityInfoField m_securityInfo;
    int m_modeType = 1;
    double m_overPrice = 0;
    int m_offerType = 2;
    int m_overPriceDecimals = 3;
    QObject *m_lastFocusedEdit = nullptr;
    QObject *m_lastPressedEdit = nullptr;
    AlgoTaskParamWidget *m_algoParams = nullptr;
    SecurityTool *m_securityLookup = nullptr;
    QButtonGroup *m_modeButtons = nullptr;

    vexentry::ParamHeaderForm ui;
};

} // namespace multiacctdesk
