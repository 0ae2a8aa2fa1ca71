#include "ParamSettingWidget1.h"

#include <AlgoTaskParamWidget.h>
#include <ClientConfig.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace multiacctdesk {

namespace {

const char kStockOverPrice[] = "^((0|(1|([0-9]{1,11}))|([1-9]{1,12}))(\\.\\d{0,2})?)$";
const char kFundOverPrice[] = "^((0|(1|([0-9]{1,11}))|([1-9]{1,12}))(\\.\\d{0,3})?)$";

QLabel *rightLabel(const QString &text, const QString &name, int width, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

QList<int> ParamSettingWidget1::offerTypesFor(int securityType, int marketCode)
{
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
    std::memset(&m_securityInfo, 0, sizeof m_securityInfo);
    setObjectName(QStringLiteral("ParamSettingWidget1"));
    setWindowTitle(QStringLiteral("Form"));
    resize(423, 338);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setContentsMargins(0, 0, 0, 0);
    ui.widget_paramHeader = new QWidget(this);
    ui.widget_paramHeader->setObjectName(QStringLiteral("widget_paramHeader"));
    auto *headerLayout = new QHBoxLayout(ui.widget_paramHeader);
    headerLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    headerLayout->setSpacing(6);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *modeRow = new QHBoxLayout();
    modeRow->setObjectName(QStringLiteral("horizontalLayout"));
    modeRow->setSpacing(0);
    modeRow->setContentsMargins(-1, -1, 5, -1);
    headerLayout->addLayout(modeRow);
    ui.pushButton_common = new QPushButton(QStringLiteral("普通"), ui.widget_paramHeader);
    ui.pushButton_common->setObjectName(QStringLiteral("pushButton_common"));
    ui.pushButton_common->setFixedSize(60, 26);
    ui.pushButton_common->setCheckable(true);
    ui.pushButton_common->setChecked(true);
    ui.pushButton_intelligence = new QPushButton(QStringLiteral("算法"), ui.widget_paramHeader);
    ui.pushButton_intelligence->setObjectName(QStringLiteral("pushButton_intelligence"));
    ui.pushButton_intelligence->setFixedSize(60, 26);
    ui.pushButton_intelligence->setCheckable(true);
    ui.checkBox_singleMode = new QCheckBox(QStringLiteral("是否单账户模式"), ui.widget_paramHeader);
    ui.checkBox_singleMode->setObjectName(QStringLiteral("checkBox_singleMode"));
    modeRow->addWidget(ui.pushButton_common);
    modeRow->addWidget(ui.pushButton_intelligence);
    modeRow->addStretch(1);
    modeRow->addWidget(ui.checkBox_singleMode);
    outer->addWidget(ui.widget_paramHeader);

    auto *codeRow = new QHBoxLayout();
    codeRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    codeRow->setContentsMargins(-1, -1, -1, 0);
    ui.label = rightLabel(QStringLiteral("证券代码"), QStringLiteral("label"), 70, this);
    ui.lineEdit_securityId = new QLineEdit(this);
    ui.lineEdit_securityId->setObjectName(QStringLiteral("lineEdit_securityId"));
    codeRow->addWidget(ui.label);
    codeRow->addWidget(ui.lineEdit_securityId);
    outer->addLayout(codeRow);

    ui.stackedWidget = new QStackedWidget(this);
    ui.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    ui.page_common = new QWidget();
    ui.page_common->setObjectName(QStringLiteral("page_common"));
    auto *commonLayout = new QVBoxLayout(ui.page_common);
    commonLayout->setObjectName(QStringLiteral("verticalLayout"));
    commonLayout->setContentsMargins(0, 0, 0, 0);
    auto *commonInner = new QVBoxLayout();
    commonInner->setObjectName(QStringLiteral("verticalLayout_4"));
    commonInner->setContentsMargins(-1, -1, -1, 0);
    commonLayout->addLayout(commonInner);
    auto *offerRow = new QHBoxLayout();
    offerRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    ui.label_4 = rightLabel(QStringLiteral("报价方式"), QStringLiteral("label_4"), 70, ui.page_common);
    ui.comboBox_commonOrderType = new QComboBox(ui.page_common);
    ui.comboBox_commonOrderType->setObjectName(QStringLiteral("comboBox_commonOrderType"));
    offerRow->addWidget(ui.label_4);
    offerRow->addWidget(ui.comboBox_commonOrderType);
    auto *overRow = new QHBoxLayout();
    overRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    ui.label_2 = rightLabel(QStringLiteral("单笔超价"), QStringLiteral("label_2"), 70, ui.page_common);
    ui.lineEdit_commonOverPrice = new QLineEdit(ui.page_common);
    ui.lineEdit_commonOverPrice->setObjectName(QStringLiteral("lineEdit_commonOverPrice"));
    ui.label_3 = new QLabel(QStringLiteral("元"), ui.page_common);
    ui.label_3->setObjectName(QStringLiteral("label_3"));
    ui.label_3->setFixedWidth(20);
    overRow->addWidget(ui.label_2);
    overRow->addWidget(ui.lineEdit_commonOverPrice);
    overRow->addWidget(ui.label_3);
    commonInner->addLayout(offerRow);
    commonInner->addLayout(overRow);
    commonLayout->addStretch(1);
    ui.page_intelligence = new QWidget();
    ui.page_intelligence->setObjectName(QStringLiteral("page_intelligence"));
    auto *algoLayout = new QVBoxLayout(ui.page_intelligence);
    algoLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    algoLayout->setContentsMargins(0, 0, 0, 0);
    ui.stackedWidget->addWidget(ui.page_common);
    ui.stackedWidget->addWidget(ui.page_intelligence);
    outer->addWidget(ui.stackedWidget);

    m_algoParams = new AlgoTaskParamWidget(ui.stackedWidget);
    algoLayout->addWidget(m_algoParams);

    ui.comboBox_commonOrderType->setView(new QListView(ui.comboBox_commonOrderType));
    ui.lineEdit_securityId->installEventFilter(this);
    ui.lineEdit_commonOverPrice->installEventFilter(this);
    m_securityLookup = new SecurityTool(this);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(
        ui.lineEdit_securityId, m_securityLookup);
    ui.stackedWidget->setCurrentIndex(0);
    m_modeButtons = new QButtonGroup(this);
    m_modeButtons->setExclusive(true);
    m_modeButtons->addButton(ui.pushButton_common);
    m_modeButtons->addButton(ui.pushButton_intelligence);
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        const QString key = QStringLiteral("Multiacctdesk/singleMode");
        const bool single = settings.contains(key) && settings.value(key).toInt() != 0;
        ui.checkBox_singleMode->setChecked(single);
        ui.checkBox_singleMode->setEnabled(!single);
    }
    connect(ui.pushButton_common, &QPushButton::clicked, this, &ParamSettingWidget1::slotCommonBtnClicked);
    connect(ui.pushButton_intelligence, &QPushButton::clicked, this, &ParamSettingWidget1::slotIntelligenceBtnClicked);
    connect(ui.lineEdit_commonOverPrice, &QLineEdit::editingFinished, this,
        &ParamSettingWidget1::slotCommonOverPriceChanged);
    connect(m_algoParams, &AlgoTaskParamWidget::sigWidgetHeightChanged, this,
        &ParamSettingWidget1::slotChangeWidgetHeight);
    connect(ui.checkBox_singleMode, &QCheckBox::stateChanged, this, &ParamSettingWidget1::sigIsSingleMode);
    connect(m_securityLookup, &SecurityTool::securityChanged, this, &ParamSettingWidget1::securityCodeChanged);
    ui.lineEdit_commonOverPrice->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("^[0-9]{1,12}([.][0-9]{1,3})?$")), ui.lineEdit_commonOverPrice));
    fillOfferTypes();
    setOverPriceRowVisible(false);
    setFixedHeight(85);
}

ParamSettingWidget1::~ParamSettingWidget1() = default;

void ParamSettingWidget1::fillOfferTypes()
{
    QComboBox *combo = ui.comboBox_commonOrderType;
    disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &ParamSettingWidget1::slotOfferTypeChanged);
    combo->clear();
    for (int type : offerTypesFor(m_securityInfo.SecurityType, int(m_securityInfo.MarketCode)))
        combo->addItem(offerTypeText(type), type);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &ParamSettingWidget1::slotOfferTypeChanged);
}

void ParamSettingWidget1::slotOfferTypeChanged(int index)
{
    QComboBox *combo = ui.comboBox_commonOrderType;
    const int type = (index >= 0 && index < combo->count()) ? combo->itemData(index).toInt() : 2;
    if (type == m_offerType)
        return;
    m_offerType = type;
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
    ui.label_2->setVisible(on);
    ui.lineEdit_commonOverPrice->setVisible(on);
    ui.label_3->setVisible(on);
    ui.lineEdit_commonOverPrice->setText(QString::number(m_overPrice, 'f', m_overPriceDecimals));
}

void ParamSettingWidget1::updateHeight()
{
    if (m_modeType == 1)
        setFixedHeight(m_offerType == 25 || m_offerType == 12 ? 110 : 85);
    else
        setFixedHeight(m_algoParams->getWidgetHeight() + 55);
}

void ParamSettingWidget1::slotChangeWidgetHeight(int)
{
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
        delete ui.lineEdit_commonOverPrice->validator();
        ui.lineEdit_commonOverPrice->setValidator(new QRegExpValidator(
            QRegExp(QString::fromLatin1(stock ? kStockOverPrice : kFundOverPrice)), ui.lineEdit_commonOverPrice));
        m_overPriceDecimals = stock ? 2 : 3;
        decimals = m_overPriceDecimals;
    } else {
        decimals = 2;
    }
    int index = ui.comboBox_commonOrderType->findData(m_offerType);
    if (index < 0)
        index = 0;
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    slotOfferTypeChanged(index);
    if (m_offerType == 12 || m_offerType == 25) {
        m_overPrice = truncateDecimals(m_overPrice, decimals);
        ui.lineEdit_commonOverPrice->setText(QString::number(m_overPrice, 'f', m_overPriceDecimals));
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
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, false);
    ui.lineEdit_securityId->setText(code);
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, true);
    ui.lineEdit_securityId->setFocus(Qt::OtherFocusReason);
    ui.lineEdit_securityId->selectAll();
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
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!edit->text().isEmpty() && watched != m_lastFocusedEdit)
                edit->selectAll();
            m_lastFocusedEdit = watched;
            break;
        case QEvent::MouseButtonPress:
            // The click that gives the focus keeps the selection made at focus-in.
            if (!edit->text().isEmpty() && watched != m_lastPressedEdit) {
                m_lastPressedEdit = watched;
                return true;
            }
            m_lastPressedEdit = watched;
            break;
        case QEvent::FocusOut:
            m_lastFocusedEdit = nullptr;
            m_lastPressedEdit = nullptr;
            break;
        case QEvent::KeyPress:
            if (isCode && edit->hasFocus()) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up
                    || key == Qt::Key_Down) {
                    emit sigKeyChanged();
                    return true;
                }
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace multiacctdesk
