#pragma once

#include <ParamHeaderForm.h>
#include <TradeRecords.h>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>

class AlgoTaskParamWidget;
class QButtonGroup;
class SecurityTool;

class tst_ParamSettingWidget1;

namespace margindesk {

// The strip at the top of each order page: common or algo mode, single-account mode, the security code, and
// either the offer type with its over-price or the algo parameters. It keeps the user's choices and announces
// each change; it owns no order.
class ParamSettingWidget1 : public QWidget
{
    Q_OBJECT

public:
    explicit ParamSettingWidget1(QWidget *parent = nullptr);
    ~ParamSettingWidget1() override;

    void setSecurity(const QString &code);
    void setTradeSide(int side);
    void setOfferType(int offerType);
    QString getSecurityCode() const;
    void setSecurityCode(const QString &code);
    void setSecurityCodeAndFocus(const QString &code);
    void focusSecurityCode();
    void setFundAccountList(QStringList accounts);
    void setAlgoButtonVisible(bool visible);
    void setSingleModeVisible(bool visible);
    QString getAlgoCode();
    QString getAlgoAgentCode();
    QString getAlgoStartTime();
    QString getAlgoEndTime();
    QString getParamText();

    int mode() const { return m_mode; }
    int offerType() const { return m_offerType; }
    double overPrice() const { return m_overPrice; }
    AlgoTaskParamWidget *algoWidget() const { return m_algoWidget; }

    // value cut (not rounded) to the decimals, on its decimal digits: 0.29 stays 0.29.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void slotCommonBtnClicked();
    void slotIntelligenceBtnClicked();
    void slotOfferTypeChanged(int index);
    void slotCommonOverPriceChanged();
    void slotChangeWidgetHeight(int);
    void slotNoAlgoCode();

private:
    friend class ::tst_ParamSettingWidget1;

    int offerTypeIndex(int offerType) const;
    void fillOfferTypes();
    void setOverPriceVisible(bool visible);
    void updateHeight();
    const std::map<int, int> &currentIndexMap() const;

    TSMdcSecurityInfoField m_securityInfo;
    int m_mode = 1;
    double m_overPrice = 0.0;
    int m_offerType = 2;
    std::map<int, int> m_shIndexByOfferType;
    std::map<int, int> m_szIndexByOfferType;
    std::map<int, int> m_basicIndexByOfferType;
    QButtonGroup *m_modeButtons = nullptr;
    int m_tradeSide = 14;
    AlgoTaskParamWidget *m_algoWidget = nullptr;
    SecurityTool *m_securityTool = nullptr;
    QObject *m_lastFocusedEdit = nullptr;
    QObject *m_lastPressedEdit = nullptr;
    int m_pricePrecision = 3;
    QString m_securityCode;
    // Which list fillOfferTypes built: 101 Shanghai entries, 102 Shenzhen entries, 0 the two basic ones.
    int m_listMarket = 0;

    vexentry::ParamHeaderForm ui;
};

} // namespace margindesk
