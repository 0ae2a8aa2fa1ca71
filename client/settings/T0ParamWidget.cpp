#include "T0ParamWidget.h"

#include "HotKeyIndex.h"

#include <ClientConfig.h>
#include <HVToolTips.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kGroup = QStringLiteral("/t0para/");

struct ActionDef
{
    int id;
    const char *key;
    const char *edit;
    const char *label;
    int defaultIndex;
};

const ActionDef kActions[] = {
    { 0, "refreshFund", "lineEdit_refreshFund", "刷新资金", 5 },
    { 2, "changeBuyAndSell", "lineEdit_swapBuyAndSell", "切换买卖", 9 },
    { 3, "checkOrder", "lineEdit_checkOrder", "查询订单", 6 },
    { 4, "cancelNewestOrder", "lineEdit_cancelNewestOrder", "最新撤单", 3 },
    { 5, "cancelAllOrder", "lineEdit_cancelAllOrder", "全部撤单", 4 },
    { 8, "getSellInfo", "lineEdit_getSellInfo", "获取卖出行情", 2 },
    { 9, "getBuyInfo", "lineEdit_getBuyInfo", "获取买入行情", 1 },
    { 13, "switchUnfinishedTableAndBuySecurity", "lineEdit_switchUnfinishedTableAndBuySecurityId",
        "切换待撤列表和买入证\n券代码框", 50 },
    { 14, "changeBuySide", "lineEdit_changeBuySide", "切换买入方向", 39 },
    { 15, "changeSellSide", "lineEdit_changeSellSide", "切换卖出方向", 45 },
    { 16, "positionShow", "lineEdit_positionShow", "查询资金持仓", 10 },
    { 17, "dealShow", "lineEdit_showDeal", "查询成交", 11 },
};

const char kReverseRepoCodes[] = "204001,204002,204003,204004,204007,204014,204028,204091,204182,131810,131811,131800,"
                                 "131809,131801,131802,131803,131805,131806";

QString ensured(QSettings &settings, const QString &key, const QVariant &fallback)
{
    if (!settings.contains(kGroup + key))
        settings.setValue(kGroup + key, fallback);
    return settings.value(kGroup + key).toString();
}

QLabel *titleLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QFrame *lineFrame(const QString &name, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

T0ParamWidget::T0ParamWidget(QWidget *parent)
    : T0SettingPage(TableParams { kGroup + QStringLiteral("securityBSInfo"), 80, QSize(106, 28), false,
                        QStringLiteral("快手设置") },
        parent)
{
    buildForm();
    loadParams();
    // Keys of this page: F1-F12, digits, letters and the 28 characters; Control+Q and Control+L come through
    // keyPressEvent.
    for (int index = 1; index <= 76; ++index)
        keyCodeToHotKey.insert(HotKeyIndex::keyCode(index), index);
    bindStored(storedHotKeys());
    initSettingTable();
    loading = false;
    showHotKeyTexts();
    showParams();
}

void T0ParamWidget::buildForm()
{
    const Form form = beginForm(QStringLiteral("T0ParamWidget"), QSize(742, 700));
    QWidget *content = form.content;
    QVBoxLayout *column = form.column;

    auto *title1 = titleLabel(QStringLiteral("labelTitle1"), tr("快捷键设置"), content);
    column->addWidget(title1);
    auto *keys = new QGridLayout;
    keys->setHorizontalSpacing(16);
    int n = 0;
    for (const ActionDef &def : kActions) {
        auto *label = new QLabel(tr(def.label), content);
        auto *edit = new QLineEdit(content);
        edit->setObjectName(QString::fromLatin1(def.edit));
        edit->setMinimumSize(140, 26);
        edit->setMaximumWidth(180);
        edit->installEventFilter(this);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setText(HotKeyIndex::text(def.defaultIndex));
        keys->addWidget(label, n / 2, (n % 2) * 2);
        keys->addWidget(edit, n / 2, (n % 2) * 2 + 1);
        actions << Action { def.id, edit, def.defaultIndex, kGroup + QString::fromLatin1(def.key) };
        hotKeyValues.insert(def.id, -1);
        ++n;
    }
    keys->setColumnStretch(4, 1);
    column->addLayout(keys);
    column->addWidget(lineFrame(QStringLiteral("line_1"), content));

    column->addWidget(titleLabel(QStringLiteral("labelTitle2"), tr("交易设置"), content));
    auto *trade = new QGridLayout;
    trade->setHorizontalSpacing(16);
    auto check = [content](const QString &name, const QString &text) {
        auto *box = new QCheckBox(text, content);
        box->setObjectName(name);
        return box;
    };
    freshJG_checkBox = check(QStringLiteral("freshJG_checkBox"), tr("自动刷新价格"));
    freshJG_checkBox->setEnabled(false);
    tradeStock_checkBox = check(QStringLiteral("tradeStock_checkBox"), tr("允许买卖股票"));
    checkBox_tipAgain = check(QStringLiteral("checkBox_tipAgain"), tr("打开交易确认框"));
    checkBox_CancelLock = check(QStringLiteral("checkBox_CancelLock"), tr("全撤时撤掉锁定委托"));
    freshWtsl_checkBox = check(QStringLiteral("freshWtsl_checkBox"), tr("成交或撤单之后自动刷新可委托数量"));
    wtjgEnter_checkBox = check(QStringLiteral("wtjgEnter_checkBox"), tr("输完价格直接发送委托"));
    trade->addWidget(freshJG_checkBox, 0, 0);
    trade->addWidget(tradeStock_checkBox, 0, 1);
    trade->addWidget(checkBox_tipAgain, 1, 0);
    trade->addWidget(checkBox_CancelLock, 1, 1);
    trade->addWidget(freshWtsl_checkBox, 2, 0);
    trade->addWidget(wtjgEnter_checkBox, 2, 1);
    auto edit = [content](const QString &name) {
        auto *line = new QLineEdit(content);
        line->setObjectName(name);
        line->setFixedSize(140, 26);
        line->setAttribute(Qt::WA_InputMethodEnabled, false);
        return line;
    };
    maxWtsl_textEdit = edit(QStringLiteral("maxWtsl_textEdit"));
    blxsws_textEdit = edit(QStringLiteral("blxsws_textEdit"));
    priceStep_textEdit = edit(QStringLiteral("priceStep_textEdit"));
    auto *splitRow = new QHBoxLayout;
    splitRow->addWidget(new QLabel(tr("大单拆单基数"), content));
    splitRow->addWidget(maxWtsl_textEdit);
    splitRow->addSpacing(24);
    splitRow->addWidget(new QLabel(tr("保留小数位数"), content));
    splitRow->addWidget(blxsws_textEdit);
    splitRow->addStretch();
    trade->addLayout(splitRow, 3, 0, 1, 2);
    auto *stepRow = new QHBoxLayout;
    stepRow->addWidget(new QLabel(tr("价格变动单位"), content));
    stepRow->addWidget(priceStep_textEdit);
    stepRow->addStretch();
    trade->addLayout(stepRow, 4, 0, 1, 2);
    auto *marketRow = new QHBoxLayout;
    auto *defaultMarket = new QLabel(tr("默认选择市场"), content);
    defaultMarket->setObjectName(QStringLiteral("label_defaultMarket"));
    auto *shenzhen = new QRadioButton(tr("深圳"), content);
    shenzhen->setObjectName(QStringLiteral("radioButton"));
    auto *shanghai = new QRadioButton(tr("上海"), content);
    shanghai->setObjectName(QStringLiteral("radioButton_2"));
    auto *hint = new QLabel(tr("  一个代码两市都存在时，优先使用默认市场的代码"), content);
    hint->setObjectName(QStringLiteral("label_defaultMarketHit"));
    for (QWidget *w : std::initializer_list<QWidget *> { defaultMarket, shenzhen, shanghai, hint }) {
        w->setEnabled(false);
        marketRow->addWidget(w);
    }
    marketRow->addStretch();
    trade->addLayout(marketRow, 5, 0, 1, 2);
    column->addLayout(trade);
    column->addWidget(lineFrame(QStringLiteral("line_2"), content));

    column->addWidget(titleLabel(QStringLiteral("labelTitle3"), tr("买卖数量"), content));
    auto *amounts = new QGridLayout;
    amounts->setHorizontalSpacing(16);
    mrje_textEdit = edit(QStringLiteral("mrje_textEdit"));
    mrmrz_textEdit = edit(QStringLiteral("mrmrz_textEdit"));
    mcmrz_textEdit = edit(QStringLiteral("mcmrz_textEdit"));
    mrmrzShen_textEdit = edit(QStringLiteral("mrmrzShen_textEdit"));
    mcmrzShen_textEdit = edit(QStringLiteral("mcmrzShen_textEdit"));
    amounts->addWidget(new QLabel(tr("默认金额"), content), 0, 0);
    amounts->addWidget(mrje_textEdit, 0, 1);
    amounts->addWidget(new QLabel(tr("沪市买入默认值"), content), 1, 0);
    amounts->addWidget(mrmrz_textEdit, 1, 1);
    amounts->addWidget(new QLabel(tr("沪市卖出默认值"), content), 1, 2);
    amounts->addWidget(mcmrz_textEdit, 1, 3);
    amounts->addWidget(new QLabel(tr("深市买入默认值"), content), 2, 0);
    amounts->addWidget(mrmrzShen_textEdit, 2, 1);
    amounts->addWidget(
        new QLabel(QStringLiteral("<html><head/><body><p>深市卖出默认值</p></body></html>"), content), 2, 2);
    amounts->addWidget(mcmrzShen_textEdit, 2, 3);
    amounts->setColumnStretch(4, 1);
    column->addLayout(amounts);

    const char *remarks[][2] = {
        { "labelRemark1", "1.若特定代码数量设置中有有效代码，则以特定代码数量为准；" },
        { "labelRemark2", "2.若特定代码数量设置中有重复代码，则不允许新增同样同市场代码；" },
        { "labelRemark3", "3.若在特定代码数量设置中未设置相关代码，且默认金额设置>0，则\n以金额计算的数量为准；" },
        { "labelRemark4",
            "4.若在特定代码数量设置中未设置相关代码，且默认金额设置为0，则\n以买卖方向分别对应默认买入卖出值；" },
        { "label", "5.若默认金额设置为0，且默认数量也设置为0，则全仓交易。" },
    };
    for (const auto &remark : remarks) {
        auto *label = new QLabel(tr(remark[1]), content);
        label->setObjectName(QString::fromLatin1(remark[0]));
        column->addWidget(label);
    }
    for (const char *name : { "labelRemark1", "labelRemark2", "labelRemark3", "labelRemark4" }) {
        if (auto *label = content->findChild<QLabel *>(QString::fromLatin1(name)))
            label->setProperty("t0Small", true);
    }

    auto bondRow = [content](const QString &labelName, const QString &text, QRadioButton *&hand, QRadioButton *&piece,
                       const QString &handName, const QString &pieceName) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(text, content);
        label->setObjectName(labelName);
        hand = new QRadioButton(tr("手"), content);
        hand->setObjectName(handName);
        piece = new QRadioButton(tr("张"), content);
        piece->setObjectName(pieceName);
        row->addWidget(label);
        row->addWidget(hand);
        row->addWidget(piece);
        row->addStretch();
        return row;
    };
    column->addLayout(bondRow(QStringLiteral("label_huBondUnitText"), tr("沪市债券单位："), radioButton_huHand,
        radioButton_huPice, QStringLiteral("radioButton_huHand"), QStringLiteral("radioButton_huPice")));
    column->addLayout(bondRow(QStringLiteral("label_shenBondUnitText"), tr("深市债券单位:"), radioButton_shenHand,
        radioButton_shenPice, QStringLiteral("radioButton_shenHand"), QStringLiteral("radioButton_shenPice")));
    huGroup = new QButtonGroup(this);
    huGroup->addButton(radioButton_huHand);
    huGroup->addButton(radioButton_huPice);
    shenGroup = new QButtonGroup(this);
    shenGroup->addButton(radioButton_shenHand);
    shenGroup->addButton(radioButton_shenPice);
    content->findChild<QLabel *>(QStringLiteral("label_shenBondUnitText"))->hide();
    radioButton_shenHand->hide();
    radioButton_shenPice->hide();

    auto *tableTitle = new QLabel(tr("  特定代码数量设置:"), content);
    tableTitle->setObjectName(QStringLiteral("label_10"));
    const QPair<QPushButton *, QPushButton *> buttons = finishForm(form, tableTitle);

    // Style-sheet selectors.
    for (const char *name : { "labelTitle1", "labelTitle2", "labelTitle3" })
        content->findChild<QLabel *>(QString::fromLatin1(name))->setObjectName(QStringLiteral("labelT0Setting_title"));
    hint->setObjectName(QStringLiteral("labelT0Setting_Small"));
    for (QLabel *label : content->findChildren<QLabel *>()) {
        if (label->property("t0Small").toBool())
            label->setObjectName(QStringLiteral("labelT0Setting_Small"));
    }
    content->findChild<QFrame *>(QStringLiteral("line_1"))->setObjectName(QStringLiteral("frameLine"));
    content->findChild<QFrame *>(QStringLiteral("line_2"))->setObjectName(QStringLiteral("frameLine"));
    connect(buttons.second, &QPushButton::clicked, this, &T0ParamWidget::on_pushButton_save_clicked);
    connect(buttons.first, &QPushButton::clicked, this, &T0ParamWidget::on_pushButton_restore_clicked);

    auto *wtsl = new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,15}$")), this);
    auto *money = new QRegExpValidator(QRegExp(QStringLiteral("^[0-9]{1,12}[.][0-9]{1,3}$")), this);
    auto *quantity = new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,9}$")), this);
    auto *decimals = new QRegExpValidator(QRegExp(QStringLiteral("^(-)?[0-9]$")), this);
    maxWtsl_textEdit->setValidator(wtsl);
    mrje_textEdit->setValidator(money);
    priceStep_textEdit->setValidator(money);
    for (QLineEdit *line : { mrmrz_textEdit, mcmrz_textEdit, mrmrzShen_textEdit, mcmrzShen_textEdit })
        line->setValidator(quantity);
    blxsws_textEdit->setValidator(decimals);
}

void T0ParamWidget::loadParams()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    maxwtsl = ensured(settings, QStringLiteral("maxwtsl"), 2000).toLongLong();
    zdsxjg = ensured(settings, QStringLiteral("zdsxjg"), 0).toInt();
    yxmmgp = ensured(settings, QStringLiteral("yxmmgp"), 1).toInt();
    tradeTip = ensured(settings, QStringLiteral("tradeTip"), 1).toInt();
    cancelLock = ensured(settings, QStringLiteral("cancelLock"), 0).toInt();
    zdsxkwtsl = ensured(settings, QStringLiteral("zdsxkwtsl"), 1).toInt();
    swjgzjfswt = ensured(settings, QStringLiteral("swjgzjfswt"), 1).toInt();
    bljgxsws = ensured(settings, QStringLiteral("bljgxsws"), 2).toInt();
    mrgdje = ensured(settings, QStringLiteral("mrgdje"), 0).toDouble();
    mrgdsl = ensured(settings, QStringLiteral("mrgdsl"), 500).toLong();
    mcgdsl = ensured(settings, QStringLiteral("mcgdsl"), 500).toLong();
    stepprice = ensured(settings, QStringLiteral("stepprice"), 0.01).toDouble();
    ensured(settings, QStringLiteral("nhgdm"), QString::fromLatin1(kReverseRepoCodes));
    for (const ActionDef &def : kActions)
        hotKeyValues[def.id] = ensured(settings, QString::fromLatin1(def.key), def.defaultIndex).toInt();
    const int hu = ensured(settings, QStringLiteral("huBondUnit"), 0).toInt();
    (hu != 0 ? radioButton_huPice : radioButton_huHand)->setChecked(true);
    const int shen = ensured(settings, QStringLiteral("shenBondUnit"), 1).toInt();
    (shen != 0 ? radioButton_shenPice : radioButton_shenHand)->setChecked(true);
    const QString buyShen = ensured(settings, QStringLiteral("mrgdslShen"), QStringLiteral("500"));
    mrmrzShen_textEdit->setText(buyShen.isEmpty() ? QStringLiteral("0") : buyShen);
    const QString sellShen = ensured(settings, QStringLiteral("mcgdslShen"), QStringLiteral("500"));
    mcmrzShen_textEdit->setText(sellShen.isEmpty() ? QStringLiteral("0") : sellShen);
}

QMap<int, int> T0ParamWidget::storedHotKeys() const
{
    return hotKeyValues;
}

void T0ParamWidget::showParams()
{
    freshJG_checkBox->setChecked(zdsxjg > 0);
    tradeStock_checkBox->setChecked(yxmmgp > 0);
    checkBox_tipAgain->setChecked(tradeTip > 0);
    checkBox_CancelLock->setChecked(cancelLock > 0);
    freshWtsl_checkBox->setChecked(zdsxkwtsl > 0);
    wtjgEnter_checkBox->setChecked(swjgzjfswt > 0);
    maxWtsl_textEdit->setText(QString::number(maxwtsl));
    blxsws_textEdit->setText(QString::number(bljgxsws));
    mrmrz_textEdit->setText(QString::number(mrgdsl));
    mcmrz_textEdit->setText(QString::number(mcgdsl));
    mrje_textEdit->setText(QString::number(mrgdje, 'f', 3));
    priceStep_textEdit->setText(QString::number(stepprice, 'f', 3));
}

void T0ParamWidget::reloadParams()
{
    hotKeyToAction.clear();
    actionToHotKey.clear();
    loadParams();
    bindStored(storedHotKeys());
    showParams();
    fillSettingTable();
}

bool T0ParamWidget::eventFilter(QObject *watched, QEvent *event)
{
    const int action = actionOfEdit(watched);
    if (action >= 0) {
        if (event->type() == QEvent::FocusIn) {
            m_focusedAction = action;
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (keyCodeToHotKey.contains(key->key())) {
                keyPressEvent(key);
                return true;
            }
            switch (key->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Minus:
            case Qt::Key_Slash:
            case Qt::Key_Equal:
                return true;
            default:
                break;
            }
        }
    }
    return T0SettingPage::eventFilter(watched, event);
}

void T0ParamWidget::keyPressEvent(QKeyEvent *event)
{
    // A key that another field left unused would otherwise rebind the hot-key field last visited.
    if (actionWithFocus() < 0)
        return;
    m_focusedAction = actionWithFocus();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    int index = 0;
    if (event->key() == Qt::Key_Q || event->key() == Qt::Key_L) {
        const bool q = event->key() == Qt::Key_Q;
        if (mods == Qt::ControlModifier)
            index = q ? 79 : 80;
        else if (mods == Qt::NoModifier)
            index = q ? 39 : 34;
    } else {
        index = keyCodeToHotKey.value(event->key(), 0);
    }
    if (index != 0)
        assignHotKey(index);
}

void T0ParamWidget::on_pushButton_save_clicked()
{
    bool ok = false;
    mrgdje = mrje_textEdit->text().toDouble();
    mrgdsl = mrmrz_textEdit->text().toLong(&ok, 10);
    mcgdsl = mcmrz_textEdit->text().toLong(&ok, 10);
    const long buyShen = mrmrzShen_textEdit->text().toLong(&ok, 10);
    const long sellShen = mcmrzShen_textEdit->text().toLong(&ok, 10);
    maxwtsl = maxWtsl_textEdit->text().toLongLong();
    bljgxsws = blxsws_textEdit->text().toInt();
    zdsxjg = freshJG_checkBox->isChecked() ? 1 : 0;
    yxmmgp = tradeStock_checkBox->isChecked() ? 1 : 0;
    tradeTip = checkBox_tipAgain->isChecked() ? 1 : 0;
    cancelLock = checkBox_CancelLock->isChecked() ? 1 : 0;
    zdsxkwtsl = freshWtsl_checkBox->isChecked() ? 1 : 0;
    swjgzjfswt = wtjgEnter_checkBox->isChecked() ? 1 : 0;
    stepprice = priceStep_textEdit->text().toDouble();
    for (auto it = hotKeyToAction.cbegin(); it != hotKeyToAction.cend(); ++it)
        hotKeyValues[it.value()] = it.key();

    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(kGroup + QStringLiteral("zdsxjg"), zdsxjg);
        settings.setValue(kGroup + QStringLiteral("yxmmgp"), yxmmgp);
        settings.setValue(kGroup + QStringLiteral("tradeTip"), tradeTip);
        settings.setValue(kGroup + QStringLiteral("cancelLock"), cancelLock);
        settings.setValue(kGroup + QStringLiteral("mrgdje"), mrgdje);
        settings.setValue(kGroup + QStringLiteral("mrgdsl"), qlonglong(mrgdsl));
        settings.setValue(kGroup + QStringLiteral("mcgdsl"), qlonglong(mcgdsl));
        settings.setValue(kGroup + QStringLiteral("maxwtsl"), maxwtsl);
        settings.setValue(kGroup + QStringLiteral("bljgxsws"), bljgxsws);
        settings.setValue(kGroup + QStringLiteral("zdsxkwtsl"), zdsxkwtsl);
        settings.setValue(kGroup + QStringLiteral("swjgzjfswt"), swjgzjfswt);
        settings.setValue(kGroup + QStringLiteral("stepprice"), stepprice);
        for (const ActionDef &def : kActions)
            settings.setValue(kGroup + QString::fromLatin1(def.key), hotKeyValues.value(def.id));
        settings.setValue(kGroup + QStringLiteral("huBondUnit"), radioButton_huHand->isChecked() ? 0 : 1);
        settings.setValue(kGroup + QStringLiteral("shenBondUnit"), radioButton_shenHand->isChecked() ? 0 : 1);
        settings.setValue(kGroup + QStringLiteral("mrgdslShen"), qlonglong(buyShen));
        settings.setValue(kGroup + QStringLiteral("mcgdslShen"), qlonglong(sellShen));
        settings.setValue(params.settingsKey, settingTableValue());
    }
    clearSettingTable();
    fillSettingTable();
    HVToolTips::popup1(this, params.moduleName, QStringLiteral("提示"), QStringLiteral("快手设置已保存"));
    emit sig_paramChanged();
}

void T0ParamWidget::on_pushButton_restore_clicked()
{
    restoreDefaultBindings();
    maxwtsl = 2000;
    mrgdje = 0;
    zdsxjg = 0;
    yxmmgp = 1;
    tradeTip = 1;
    cancelLock = 0;
    zdsxkwtsl = 1;
    swjgzjfswt = 1;
    bljgxsws = 2;
    mrgdsl = 500;
    mcgdsl = 500;
    stepprice = 0.01;
    showParams();
    radioButton_huHand->setChecked(true);
    radioButton_shenPice->setChecked(true);
    mrmrzShen_textEdit->setText(QStringLiteral("500"));
    mcmrzShen_textEdit->setText(QStringLiteral("500"));
    clearSettingTable();
}
