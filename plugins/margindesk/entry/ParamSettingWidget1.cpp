/*
 * Keeps the offer type list, the over-price and the widget's height in step with the security, the
 * trade side and the mode. A change of security or side refills the combo box, looks up the
 * position of the current offer type in the new list and selects it, then runs
 * slotOfferTypeChanged. That slot turns the position back into an offer type and announces it only
 * if it differs. The position maps must therefore match the order in which fillOfferTypes adds its
 * entries.
 */
#include "ParamSettingWidget1.h"

#include <AlgoTaskParamWidget.h>
#include <OrderEntryKit.h>
#include <ParamHeaderForm.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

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

namespace margindesk {

namespace {

} // namespace

ParamSettingWidget1::ParamSettingWidget1(QWidget *parent)
    : QWidget(parent)
{
    // fillOfferTypes reads the type and market from this record further down; a zeroed one gives
    // the two basic entries.
    std::memset(&m_securityInfo, 0, sizeof m_securityInfo);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ParamSettingWidget1"));
    resize(423, 338);

    // 1. The form.
    const vexentry::ParamHeaderLayouts layouts = vexentry::buildParamHeaderForm(this, ui);
    ui.label_2->setMaximumHeight(100);
    layouts.commonRows->addStretch(1);
    // Page 0 belongs to mode 1, the initial m_mode.
    ui.stackedWidget->setCurrentIndex(0);
    QVBoxLayout *algoLayout = layouts.algoPage;

    // 2. The algo parameter editor.
    m_algoWidget = new AlgoTaskParamWidget(ui.page_intelligence);
    algoLayout->addWidget(m_algoWidget);

    // 3. Wiring.
    m_modeButtons = vexentry::setUpParamHeader(ui, this, this, QStringLiteral("Margindesk/singleMode"));
    m_securityTool = new SecurityTool(this);
    connect(m_securityTool, &SecurityTool::securityChanged, this, &ParamSettingWidget1::securityCodeChanged);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(
        ui.lineEdit_securityId, m_securityTool);
    connect(ui.lineEdit_securityId, &QLineEdit::textChanged, this, &ParamSettingWidget1::securityTextChanged);
    connect(ui.pushButton_common, &QPushButton::clicked, this, &ParamSettingWidget1::slotCommonBtnClicked);
    connect(ui.pushButton_intelligence, &QPushButton::clicked, this, &ParamSettingWidget1::slotIntelligenceBtnClicked);
    connect(ui.lineEdit_commonOverPrice, &QLineEdit::editingFinished, this,
        &ParamSettingWidget1::slotCommonOverPriceChanged);
    connect(
        m_algoWidget, &AlgoTaskParamWidget::sigWidgetHeightChanged, this, &ParamSettingWidget1::slotChangeWidgetHeight);
    connect(m_algoWidget, &AlgoTaskParamWidget::sigNoAlgoCode, this, &ParamSettingWidget1::slotNoAlgoCode);
    connect(ui.checkBox_singleMode, &QCheckBox::stateChanged, this, &ParamSettingWidget1::sigIsSingleMode);
    // Runs before the position maps are filled. That works because the combo's signal is connected
    // only after the entries are in, so slotOfferTypeChanged looks nothing up yet.
    fillOfferTypes();

    // 4. Position maps.
    m_shIndexByOfferType = { { 2, 0 }, { 12, 1 }, { 11, 2 }, { 10, 3 }, { 8, 4 }, { 9, 5 } };
    // Keys are offer types, values are combo positions: type 3 is the third Shenzhen entry, so it
    // maps to 2. An entry added or moved in fillOfferTypes needs the same change here.
    m_szIndexByOfferType = { { 2, 0 }, { 12, 1 }, { 3, 2 }, { 4, 3 }, { 6, 4 }, { 5, 5 }, { 7, 6 } };
    m_basicIndexByOfferType = { { 2, 0 }, { 12, 1 } };

    // 5.
    setOverPriceVisible(false);
    // The height updateHeight would give for mode 1 without the over-price row.
    setFixedHeight(85);
}

ParamSettingWidget1::~ParamSettingWidget1() = default;

void ParamSettingWidget1::fillOfferTypes()
{
    QComboBox *list = ui.comboBox_commonOrderType;
    // Clearing and refilling moves the current index. With the slot still connected, that would
    // reset m_offerType to 2 and the over-price to 0 before the caller could restore the
    // selection.
    disconnect(
        list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ParamSettingWidget1::slotOfferTypeChanged);
    list->clear();
    list->addItem(QStringLiteral("指定价"), 2);
    list->addItem(QStringLiteral("最新价"), 12);
    m_listMarket = 0;
    const int type = m_securityInfo.SecurityType;
    // Side 13 and other security types keep just the two basic entries, even on a market with a
    // longer list. m_listMarket records what was really built.
    if (m_tradeSide != 13 && (type == 2 || type == 3)) {
        if (int(m_securityInfo.MarketCode) == 101) {
            list->addItem(QStringLiteral("对手方最优价格"), 11);
            list->addItem(QStringLiteral("本方最优价格"), 10);
            list->addItem(QStringLiteral("最优五档即时成交剩余撤销"), 8);
            list->addItem(QStringLiteral("最优五档即时成交剩余限价"), 9);
            m_listMarket = 101;
        } else if (int(m_securityInfo.MarketCode) == 102) {
            list->addItem(QStringLiteral("对手方最优价格"), 3);
            list->addItem(QStringLiteral("本方最优价格"), 4);
            list->addItem(QStringLiteral("最优五档即时成交剩余撤销"), 6);
            list->addItem(QStringLiteral("即时成交剩余转撤销"), 5);
            list->addItem(QStringLiteral("全额成交或撤销"), 7);
            m_listMarket = 102;
        }
    }
    connect(
        list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ParamSettingWidget1::slotOfferTypeChanged);
}

int ParamSettingWidget1::offerTypeIndex(int offerType) const
{
    // Chosen by the list that was built, not by the security's market, since on side 13 the two
    // differ. A type the list lacks falls back to position 0: type 11 has no Shenzhen entry and
    // ends up there.
    const std::map<int, int> &map = m_listMarket == 101 ? m_shIndexByOfferType
        : m_listMarket == 102                           ? m_szIndexByOfferType
                                                        : m_basicIndexByOfferType;
    const auto found = map.find(offerType);
    return found == map.end() ? 0 : found->second;
}

const std::map<int, int> &ParamSettingWidget1::currentIndexMap() const
{
    // Goes by the market alone. This also reads the two-entry list correctly, because positions 0
    // and 1 stand for types 2 and 12 in all three maps.
    const int market = int(m_securityInfo.MarketCode);
    if (market == 101)
        return m_shIndexByOfferType;
    if (market == 102)
        return m_szIndexByOfferType;
    return m_basicIndexByOfferType;
}

void ParamSettingWidget1::slotOfferTypeChanged(int index)
{
    // Reverse lookup from position to type; 2 remains for -1 or a position without an entry.
    int code = 2;
    for (const auto &entry : currentIndexMap()) {
        if (entry.second == index) {
            code = entry.first;
            break;
        }
    }
    // The setters call this slot directly after setCurrentIndex, which may already have triggered
    // it. The second run ends here, so the change is announced once.
    if (code == m_offerType)
        return;
    m_offerType = code;
    // Position 1 is type 12 in each map, the one type with an over-price; choosing another type
    // discards the amount.
    if (index == 1) {
        setOverPriceVisible(true);
    } else {
        setOverPriceVisible(false);
        m_overPrice = 0.0;
    }
    updateHeight();
    emit sigCommonOfferTypeChange(m_offerType);
}

void ParamSettingWidget1::setOverPriceVisible(bool visible)
{
    vexentry::showOverPriceRow(ui, visible, m_overPrice, m_pricePrecision);
}

void ParamSettingWidget1::updateHeight()
{
    // Mode 1 needs 110 with the over-price row and 85 without. Otherwise the algo editor decides:
    // an editor height of 200 gives 255.
    if (m_mode == 1)
        setFixedHeight(m_offerType == 12 ? 110 : 85);
    else
        setFixedHeight(m_algoWidget->getWidgetHeight() + 55);
}

void ParamSettingWidget1::slotCommonBtnClicked()
{
    // Set before updateHeight, which reads it; the signal comes last, when the page and height
    // already fit the new mode.
    m_mode = 1;
    ui.stackedWidget->setCurrentIndex(0);
    updateHeight();
    emit sigModeTypeChanged(1);
}

void ParamSettingWidget1::slotIntelligenceBtnClicked()
{
    m_mode = 2;
    ui.stackedWidget->setCurrentIndex(1);
    updateHeight();
    emit sigModeTypeChanged(2);
}

void ParamSettingWidget1::slotCommonOverPriceChanged()
{
    bool ok = false;
    m_overPrice = ui.lineEdit_commonOverPrice->text().toDouble(&ok);
    // Empty or unreadable text counts as 0 and is announced like any other value.
    if (!ok)
        m_overPrice = 0;
    emit sigCommonOverPriceChange(m_overPrice);
}

void ParamSettingWidget1::slotChangeWidgetHeight(int)
{
    // The signal's argument is not used: updateHeight asks the editor itself, and in mode 1 the
    // editor's height has no influence.
    updateHeight();
}

void ParamSettingWidget1::slotNoAlgoCode()
{
    setFixedHeight(85);
}

double ParamSettingWidget1::truncateDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    // The double nearest 0.29 lies a hair below it; cut the shortest decimal text that reads back as the
    // value, not the binary fraction, so that an over-price the user typed survives unchanged.
    const QString text = QString::number(value, 'g', 15);
    // Very small or large values print with an exponent (0.00001 becomes 1e-05), where cutting
    // after the point would give nonsense. They are cut arithmetically: with two decimals that one
    // becomes 0.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        const double factor = std::pow(10.0, decimals);
        return std::trunc(value * factor) / factor;
    }
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return value;
    // For 1.239 and two decimals the point is at 1, so four characters remain: 1.23. A shorter
    // text is kept whole, and zero decimals drop the point as well.
    return text.left(decimals > 0 ? point + 1 + decimals : point).toDouble();
}

void ParamSettingWidget1::setSecurity(const QString &code)
{
    if (code == m_securityCode)
        return;
    m_securityCode = code;
    TSMdcSecurityInfoField record;
    std::memset(&record, 0, sizeof record);
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(code, record) == 0)
        return;
    // The order matters: fillOfferTypes reads this record and sets m_listMarket, which
    // offerTypeIndex then uses.
    m_securityInfo = record;
    fillOfferTypes();
    int decimals = 2;
    if (record.SecurityType == 2 || record.SecurityType == 3 || record.SecurityType == 4) {
        // Type 2 takes two decimals, types 3 and 4 take three.
        const bool stock = record.SecurityType == 2;
        vexentry::setOverPricePattern(ui, stock);
        m_pricePrecision = stock ? 2 : 3;
        decimals = m_pricePrecision;
    }
    const int index = offerTypeIndex(m_offerType);
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    // Needed besides setCurrentIndex, which emits nothing if the index stays the same. After a
    // refill the combo stands at 0; if type 11 is no longer offered, the index is 0 again and only
    // this call turns m_offerType into 2.
    slotOfferTypeChanged(index);
    // An over-price kept from the previous security may have too many decimals: 0.125 becomes 0.12
    // for type 2. It is read back from the edit so that the member equals what is shown.
    if (m_offerType == 12) {
        m_overPrice = truncateDecimals(m_overPrice, decimals);
        ui.lineEdit_commonOverPrice->setText(QString::number(m_overPrice, 'f', m_pricePrecision));
        m_overPrice = ui.lineEdit_commonOverPrice->text().toDouble();
        emit sigCommonOverPriceChange(m_overPrice);
    }
}

void ParamSettingWidget1::setTradeSide(int side)
{
    // Stored first, because fillOfferTypes depends on it. Switching to side 13 with type 11
    // selected falls back to type 2.
    m_tradeSide = side;
    fillOfferTypes();
    const int index = offerTypeIndex(m_offerType);
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    slotOfferTypeChanged(index);
}

void ParamSettingWidget1::setOfferType(int offerType)
{
    // A type missing from the current list selects the first entry, so offerType() may then differ
    // from the argument.
    const int index = offerTypeIndex(offerType);
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    slotOfferTypeChanged(index);
}

QString ParamSettingWidget1::getSecurityCode() const
{
    // The text as it stands, possibly half typed; m_securityCode holds the code last passed to
    // setSecurity.
    return ui.lineEdit_securityId->text();
}

void ParamSettingWidget1::setSecurityCode(const QString &code)
{
    SecurityTools *tools = TransationBackstage::GetInstance()->securityTools();
    // The tool is inactive only while the text is set. The edit's own textChanged still fires, so
    // securityTextChanged goes out here too.
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, false);
    ui.lineEdit_securityId->setText(code);
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, true);
}

void ParamSettingWidget1::setSecurityCodeAndFocus(const QString &code)
{
    setSecurityCode(code);
    ui.lineEdit_securityId->setFocus(Qt::OtherFocusReason);
    // With everything selected, the next typed character replaces the code.
    ui.lineEdit_securityId->selectAll();
}

void ParamSettingWidget1::focusSecurityCode()
{
    ui.lineEdit_securityId->setFocus(Qt::OtherFocusReason);
}

void ParamSettingWidget1::setFundAccountList(QStringList accounts)
{
    m_algoWidget->setFundAccountList(accounts);
}

void ParamSettingWidget1::setAlgoButtonVisible(bool visible)
{
    ui.pushButton_intelligence->setVisible(visible);
}

void ParamSettingWidget1::setSingleModeVisible(bool visible)
{
    ui.checkBox_singleMode->setVisible(visible);
}

QString ParamSettingWidget1::getAlgoCode()
{
    return m_algoWidget->getAlgoCode();
}

QString ParamSettingWidget1::getAlgoAgentCode()
{
    return m_algoWidget->getAlgoAgentCode();
}

QString ParamSettingWidget1::getAlgoStartTime()
{
    return m_algoWidget->getAlgoStartTime();
}

QString ParamSettingWidget1::getAlgoEndTime()
{
    return m_algoWidget->getAlgoEndTime();
}

QString ParamSettingWidget1::getParamText()
{
    return m_algoWidget->getParamText();
}

bool ParamSettingWidget1::eventFilter(QObject *watched, QEvent *event)
{
    const bool isCode = watched == ui.lineEdit_securityId;
    const bool isOver = watched == ui.lineEdit_commonOverPrice;
    if (isCode || isOver) {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (vexentry::selectOnFirstFocus(watched, event, edit, m_lastFocusedEdit, m_lastPressedEdit))
            return true;
        // Only the code edit turns such a key into sigKeyChanged and consumes it; in the
        // over-price edit it goes on to the base class.
        if (event->type() == QEvent::KeyPress && isCode && vexentry::isFieldLeavingKey(event)) {
            emit sigKeyChanged();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace margindesk
