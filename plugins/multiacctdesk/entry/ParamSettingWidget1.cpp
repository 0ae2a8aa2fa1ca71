/*
 * Lets the user choose mode, security, offer type and over-price, and reports each choice by
 * signal to the page that holds it. A new security comes back in through setSecurityInfo, which
 * refills the offer-type list, keeps the chosen type if it is still offered and cuts the
 * over-price to the precision of the security type. User picks and calls from code both end in
 * slotOfferTypeChanged, which updates m_offerType, the over-price row and the height before it
 * emits. Code that answers a signal can therefore read the getters and get the new state.
 */
#include "ParamSettingWidget1.h"

#include <AlgoTaskParamWidget.h>
#include <OrderEntryKit.h>
#include <ParamHeaderForm.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace multiacctdesk {

namespace {

} // namespace

QList<int> ParamSettingWidget1::offerTypesFor(int securityType, int marketCode)
{
    // These three open the list for each security, in this order: slotOfferTypeChanged knows 25
    // and 12 by their positions 1 and 2. Market-specific types may only be appended.
    QList<int> types { 2, 25, 12 };
    if (securityType == 2 || securityType == 3) {
        if (marketCode == 101)
            types << 11 << 10 << 8 << 9;
        else if (marketCode == 102)
            types << 3 << 4 << 6 << 5 << 7;
    }
    return types;
}

QString ParamSettingWidget1::offerTypeText(int offerType)
{
    switch (offerType) {
    case 2:
        return QStringLiteral("指定价");
    case 25:
        return QStringLiteral("昨收价");
    case 12:
        return QStringLiteral("最新价");
    // 3 and 11 are the same choice to the user: 3 is listed for market 102, 11 for market 101. The
    // pairs 4 and 10, and 6 and 8, work likewise.
    case 3:
    case 11:
        return QStringLiteral("对手方最优价格");
    case 4:
    case 10:
        return QStringLiteral("本方最优价格");
    case 5:
        return QStringLiteral("即时成交剩余转撤销");
    case 6:
    case 8:
        return QStringLiteral("最优五档即时成交剩余撤销");
    case 7:
        return QStringLiteral("全额成交或撤销");
    case 9:
        return QStringLiteral("最优五档即时成交剩余限价");
    default:
        return QString();
    }
}

double ParamSettingWidget1::truncateDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    decimals = std::max(0, std::min(decimals, 6));
    // The double nearest 0.29 lies a hair below it: cut the decimal value (in millionths) the user typed, not
    // the binary fraction.
    if (std::fabs(value) < 9.0e12) {
        // Below 9.0e12 the millionths stay under 9.0e18 and fit in 64 bits. For 1.239 and 2
        // decimals, micro is 1239000, drop 10000 and keep 100, so 123 / 100 gives 1.23. The
        // integer division cuts towards zero, so -1.239 gives -1.23.
        const qint64 micro = std::llround(value * 1e6);
        qint64 drop = 1;
        for (int i = decimals; i < 6; ++i)
            drop *= 10;
        qint64 keep = 1;
        for (int i = 0; i < decimals; ++i)
            keep *= 10;
        return double(micro / drop) / double(keep);
    }
    const double scale = std::pow(10.0, decimals);
    return std::trunc(value * scale) / scale;
}

ParamSettingWidget1::ParamSettingWidget1(QWidget *parent)
    : QWidget(parent)
{
    // A zeroed record has type 0 and market 0, so the fillOfferTypes call below lists just the
    // three common offer types.
    std::memset(&m_securityInfo, 0, sizeof m_securityInfo);
    setObjectName(QStringLiteral("ParamSettingWidget1"));
    setWindowTitle(QStringLiteral("Form"));
    resize(423, 338);

    const vexentry::ParamHeaderLayouts layouts = vexentry::buildParamHeaderForm(this, ui);
    layouts.commonPage->addStretch(1);
    QVBoxLayout *algoLayout = layouts.algoPage;

    m_algoParams = new AlgoTaskParamWidget(ui.stackedWidget);
    algoLayout->addWidget(m_algoParams);

    m_modeButtons = vexentry::setUpParamHeader(ui, this, this, QStringLiteral("Multiacctdesk/singleMode"));
    m_securityLookup = new SecurityTool(this);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(
        ui.lineEdit_securityId, m_securityLookup);
    ui.stackedWidget->setCurrentIndex(0);
    connect(ui.pushButton_common, &QPushButton::clicked, this, &ParamSettingWidget1::slotCommonBtnClicked);
    connect(ui.pushButton_intelligence, &QPushButton::clicked, this, &ParamSettingWidget1::slotIntelligenceBtnClicked);
    connect(ui.lineEdit_commonOverPrice, &QLineEdit::editingFinished, this,
        &ParamSettingWidget1::slotCommonOverPriceChanged);
    connect(
        m_algoParams, &AlgoTaskParamWidget::sigWidgetHeightChanged, this, &ParamSettingWidget1::slotChangeWidgetHeight);
    connect(ui.checkBox_singleMode, &QCheckBox::stateChanged, this, &ParamSettingWidget1::sigIsSingleMode);
    connect(m_securityLookup, &SecurityTool::securityChanged, this, &ParamSettingWidget1::securityCodeChanged);
    connect(ui.lineEdit_securityId, &QLineEdit::textChanged, this, &ParamSettingWidget1::securityTextChanged);
    fillOfferTypes();
    setOverPriceRowVisible(false);
    setFixedHeight(85);
}

ParamSettingWidget1::~ParamSettingWidget1() = default;

void ParamSettingWidget1::fillOfferTypes()
{
    QComboBox *combo = ui.comboBox_commonOrderType;
    // The slot is detached while the list is rebuilt, since clear and the first addItem change the
    // current index and would reset m_offerType before setSecurityInfo can look for it in the new
    // list.
    disconnect(
        combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ParamSettingWidget1::slotOfferTypeChanged);
    combo->clear();
    for (int type : offerTypesFor(m_securityInfo.SecurityType, int(m_securityInfo.MarketCode)))
        combo->addItem(offerTypeText(type), type);
    connect(
        combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ParamSettingWidget1::slotOfferTypeChanged);
}

void ParamSettingWidget1::slotOfferTypeChanged(int index)
{
    QComboBox *combo = ui.comboBox_commonOrderType;
    // An index outside the list, such as -1 from an empty combo, counts as type 2.
    const int type = (index >= 0 && index < combo->count()) ? combo->itemData(index).toInt() : 2;
    // This also makes a second call for the same type a no-op, which setSecurityInfo and
    // setOfferType rely on: their setCurrentIndex may already have run this slot.
    if (type == m_offerType)
        return;
    m_offerType = type;
    // Positions 1 and 2 hold 25 and 12, the types with an over-price. Switching between them keeps
    // the value; any other type drops it to 0.
    if (index == 1 || index == 2) {
        setOverPriceRowVisible(true);
    } else {
        setOverPriceRowVisible(false);
        m_overPrice = 0;
    }
    updateHeight();
    emit sigCommonOfferTypeChange(m_offerType);
}

void ParamSettingWidget1::setOverPriceRowVisible(bool on)
{
    vexentry::showOverPriceRow(ui, on, m_overPrice, m_overPriceDecimals);
}

void ParamSettingWidget1::updateHeight()
{
    // The over-price row takes the extra 25 pixels. In algo mode the height follows the parameter
    // widget: 200 there gives 255 here.
    if (m_modeType == 1)
        setFixedHeight(m_offerType == 25 || m_offerType == 12 ? 110 : 85);
    else
        setFixedHeight(m_algoParams->getWidgetHeight() + 55);
}

void ParamSettingWidget1::slotChangeWidgetHeight(int)
{
    // The height passed along is ignored: updateHeight asks the widget itself, and in common mode
    // its size does not count.
    updateHeight();
}

void ParamSettingWidget1::slotCommonBtnClicked()
{
    m_modeType = 1;
    ui.stackedWidget->setCurrentIndex(0);
    updateHeight();
    emit sigModeTypeChanged(1);
}

void ParamSettingWidget1::slotIntelligenceBtnClicked()
{
    m_modeType = 2;
    ui.stackedWidget->setCurrentIndex(1);
    updateHeight();
    emit sigModeTypeChanged(2);
}

void ParamSettingWidget1::slotCommonOverPriceChanged()
{
    // Text that is no number reads as 0, which means no over-price.
    m_overPrice = ui.lineEdit_commonOverPrice->text().toDouble();
    emit sigCommonOverPriceChange(m_overPrice);
}

void ParamSettingWidget1::setSecurityInfo(const TSMdcSecurityInfoField &info)
{
    m_securityInfo = info;
    fillOfferTypes();
    int decimals = m_overPriceDecimals;
    if (info.SecurityType == 2 || info.SecurityType == 3 || info.SecurityType == 4) {
        const bool stock = info.SecurityType == 2;
        vexentry::setOverPricePattern(ui, stock);
        m_overPriceDecimals = stock ? 2 : 3;
        decimals = m_overPriceDecimals;
    } else {
        decimals = 2;
    }
    int index = ui.comboBox_commonOrderType->findData(m_offerType);
    if (index < 0)
        index = 0;
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    // setCurrentIndex signals only a changed index. If type 11 is gone from the new list, the
    // index is already 0 and nothing is emitted, so this call moves m_offerType from 11 to 2.
    slotOfferTypeChanged(index);
    if (m_offerType == 12 || m_offerType == 25) {
        m_overPrice = truncateDecimals(m_overPrice, decimals);
        ui.lineEdit_commonOverPrice->setText(QString::number(m_overPrice, 'f', m_overPriceDecimals));
        // Read back from the text, so the value announced is the one on screen.
        m_overPrice = ui.lineEdit_commonOverPrice->text().toDouble();
        emit sigCommonOverPriceChange(m_overPrice);
    }
}

void ParamSettingWidget1::setOfferType(int type)
{
    int index = ui.comboBox_commonOrderType->findData(type);
    if (index < 0)
        index = 0;
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    slotOfferTypeChanged(ui.comboBox_commonOrderType->currentIndex());
}

void ParamSettingWidget1::setSecurityCode(const QString &code)
{
    SecurityTools *tools = TransationBackstage::GetInstance()->securityTools();
    // The lookup is switched off just for setText. The edit's textChanged still fires when the
    // text differs, so securityTextChanged goes out here as well.
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, false);
    ui.lineEdit_securityId->setText(code);
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, true);
    ui.lineEdit_securityId->setFocus(Qt::OtherFocusReason);
    ui.lineEdit_securityId->selectAll();
}

QString ParamSettingWidget1::securityCodeText() const
{
    return ui.lineEdit_securityId->text();
}

void ParamSettingWidget1::focusSecurityEdit()
{
    ui.lineEdit_securityId->setFocus(Qt::OtherFocusReason);
}

void ParamSettingWidget1::setAlgoFundAccounts(const QStringList &accounts)
{
    m_algoParams->setFundAccountList(accounts);
}

void ParamSettingWidget1::setAlgoButtonVisible(bool visible)
{
    ui.pushButton_intelligence->setVisible(visible);
}

QString ParamSettingWidget1::algoAgentCode()
{
    return m_algoParams->getAlgoAgentCode();
}

QString ParamSettingWidget1::algoCode()
{
    return m_algoParams->getAlgoCode();
}

QString ParamSettingWidget1::algoStartTime()
{
    return m_algoParams->getAlgoStartTime();
}

QString ParamSettingWidget1::algoEndTime()
{
    return m_algoParams->getAlgoEndTime();
}

QString ParamSettingWidget1::algoParamText()
{
    return m_algoParams->getParamText();
}

bool ParamSettingWidget1::eventFilter(QObject *watched, QEvent *event)
{
    const bool isCode = watched == ui.lineEdit_securityId;
    if (isCode || watched == ui.lineEdit_commonOverPrice) {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (vexentry::selectOnFirstFocus(watched, event, edit, m_lastFocusedEdit, m_lastPressedEdit))
            return true;
        // A leaving key in the code edit is swallowed and announced, so the page decides where the
        // focus goes; in the over-price edit it keeps its normal effect.
        if (event->type() == QEvent::KeyPress && isCode && edit->hasFocus() && vexentry::isFieldLeavingKey(event)) {
            emit sigKeyChanged();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace multiacctdesk
