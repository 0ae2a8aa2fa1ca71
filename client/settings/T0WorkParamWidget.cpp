/*
 * Moves the page's values between the INI file, the members and the controls. loadParams fills
 * actionValues, quoteShow, transationShow and popup from the file, bindStored and showParams carry
 * them on to the controls, and the slots write the user's choices back to the members. Key presses
 * in a hot-key edit arrive through eventFilter and end as bindings kept by the base class. The
 * quantity edits have no member copy: fillSettingTable loads them from the file, and the save slot
 * reads them directly.
 */
#include "T0WorkParamWidget.h"

#include "HotKeyIndex.h"

#include <ClientConfig.h>
#include <HVToolTips.h>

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

// QSettings drops the leading slash, so "/t0workpara/buyDirection" is the key buyDirection in the
// INI section t0workpara.
const QString kGroup = QStringLiteral("/t0workpara/");

// Only the key names reach the file, so reordering the table keeps stored settings valid, but it
// changes the ids that bindings() hands out and which action wins an index stored twice.
struct ActionDef
{
    // Spelled as it is stored: with another spelling of sellDirction, loadParams would miss the
    // stored value and bind the default 2.
    const char *key;
    const char *label;
    const char *edit;
    int defaultIndex;
};

// The action id is the position in this table.
const ActionDef kActions[] = {
    { "buyDirection", "买卖方向(买入)", "lineEdit_buy", 1 },
    { "sellDirction", "买卖方向(卖出)", "lineEdit_sell", 2 },
    { "changeUi", "切换交易界面", "lineEdit_changeUi", 3 },
    { "selectSecurity", "选中证券代码", "lineEdit_selectzqdm", 4 },
    { "addUi", "新增交易窗口", "lineEdit_addUi", 81 },
    { "closeAllUi", "关闭所有交易窗口", "lineEdit_closeAllUi", 82 },
    { "showAllUi", "显示隐藏所有交易窗口", "lineEdit_hideAllUi", 83 },
    { "cancelAll", "撤全", "lineEdit_cancelAll", 9 },
    { "cancel", "撤近", "lineEdit_cancel", 8 },
    { "up", "向上", "lineEdit_up", 84 },
    { "down", "向下", "lineEdit_down", 85 },
    { "tab", "跳格", "lineEdit_tab", 86 },
};

struct QuantityDef
{
    const char *key;
    const char *label;
    const char *edit;
    // Written to the file and shown when the key is absent, so the first load stores 500 for
    // mrgdslHU.
    const char *missing;
    // Shown for a key that exists but holds an empty text.
    const char *empty;
    // Put into the edit by the restore button, and by a save just before the stored values are
    // read again.
    const char *reset;
};

// Grid order; the pattern of the first is the amount's, the others share the quantity pattern.
const QuantityDef kQuantities[] = {
    { "mrgdje", "默认金额", "mrje_textEdit", "0.000", "0.000", "0.000" },
    { "mrgdslHU", "沪市买入默认值", "mrmrz_textEdit", "500", "0", "500" },
    { "mcgdslHU", "沪市卖出默认值", "mcmrz_textEdit", "500", "0", "500" },
    { "mrgdslShen", "深市买入默认值", "mrmrzShen_textEdit", "500", "0", "500" },
    { "mcgdslShen", "<html><head/><body><p>深市卖出默认值</p></body></html>", "mcmrzShen_textEdit", "500", "0", "500" },
};
// Order of loading and writing the quantity keys.
const int kQuantityOrder[] = { 0, 3, 1, 4, 2 };

// Goes through a string, so an absent key and text that is no number both give 0.
int readInt(QSettings &settings, const QString &key)
{
    return settings.value(kGroup + key).toString().toInt();
}

} // namespace

T0WorkParamWidget::T0WorkParamWidget(QWidget *parent)
    : T0SettingPage(
        TableParams { kGroup + QStringLiteral("securityBSInfo"), 84, QSize(103, 28), true, QStringLiteral("T0设置") },
        parent)
{
    // The edits must exist before bindStored and showParams write to them, and loadParams must
    // come before both because they show what it read.
    buildForm();
    loadParams();
    // Indices 13 to 22 and 55 are left out, which leaves 65 keys from this range. hotKeyText
    // excludes the same ones, and the two conditions must change together, or a key could be bound
    // without a text to show for it.
    for (int index = 1; index <= 76; ++index) {
        if ((index >= 13 && index <= 22) || index == 55)
            continue;
        keyCodeToHotKey.insert(HotKeyIndex::keyCode(index), index);
    }
    // 81 to 83 are absent from the map because they need Ctrl; keyPressEvent picks them itself.
    for (int index : { 84, 85, 86 })
        keyCodeToHotKey.insert(HotKeyIndex::keyCode(index), index);
    bindStored(actionValues);
    showParams();
    initSettingTable();
    loading = false;

    // Connected last, so filling the controls above runs none of these slots.
    connect(radioButton_pointOut, &QRadioButton::toggled, this, &T0WorkParamWidget::slotOtherSettingPointOut);
    connect(radioButton_noPointOut, &QRadioButton::toggled, this, &T0WorkParamWidget::slotOtherSettingNoPointOut);
    connect(checkBox_entrust, &QCheckBox::stateChanged, this, &T0WorkParamWidget::slotShowEntrust);
    connect(checkBox_deal, &QCheckBox::stateChanged, this, &T0WorkParamWidget::slotShowDeal);
    connect(findChild<QPushButton *>(QStringLiteral("btnCommon1")), &QPushButton::clicked, this,
        &T0WorkParamWidget::slotPushButtonSaveClicked);
    connect(findChild<QPushButton *>(QStringLiteral("pushButton_restore")), &QPushButton::clicked, this,
        &T0WorkParamWidget::slotPushButtonRestoreClicked);
}

void T0WorkParamWidget::buildForm()
{
    const Form form = beginForm(QStringLiteral("T0WorkParamWidget"), QSize(653, 569));
    QWidget *content = form.content;
    QVBoxLayout *column = form.column;

    auto *title1 = new QLabel(tr("快捷键设置"), content);
    column->addWidget(title1);
    auto *keys = new QGridLayout;
    keys->setHorizontalSpacing(16);
    for (int id = 0; id < int(std::size(kActions)); ++id) {
        const ActionDef &def = kActions[id];
        auto *label = new QLabel(tr(def.label), content);
        auto *edit = new QLineEdit(content);
        edit->setObjectName(QString::fromLatin1(def.edit));
        edit->setMinimumSize(140, 26);
        edit->setMaximumWidth(180);
        edit->setText(HotKeyIndex::text(def.defaultIndex));
        // Lets the page take key presses before the edit can insert them as text.
        edit->installEventFilter(this);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        // Two actions per row, each a label and an edit: id 5 lands in row 2 with its label in
        // column 3 and its edit in column 4. Column 2 is the gap between the halves.
        const int row = id / 2;
        const int col = (id % 2) * 3;
        keys->addWidget(label, row, col);
        keys->addWidget(edit, row, col + 1);
        actions << Action { id, edit, def.defaultIndex, kGroup + QString::fromLatin1(def.key) };
    }
    keys->addItem(new QSpacerItem(24, 10, QSizePolicy::Fixed), 0, 2);
    keys->setColumnStretch(6, 1);
    column->addLayout(keys);
    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto *title2 = new QLabel(tr("其他设置"), content);
    column->addWidget(title2);
    auto *show = new QHBoxLayout;
    show->addWidget(new QLabel(tr("交易窗口默认展示内容"), content));
    checkBox_quote = new QCheckBox(tr("行情"), content);
    checkBox_quote->setObjectName(QStringLiteral("checkBox_quote"));
    checkBox_quote->setChecked(true);
    checkBox_quote->setEnabled(false);
    checkBox_entrust = new QCheckBox(tr("委托队列"), content);
    checkBox_entrust->setObjectName(QStringLiteral("checkBox_entrust"));
    checkBox_deal = new QCheckBox(tr("逐笔成交"), content);
    checkBox_deal->setObjectName(QStringLiteral("checkBox_deal"));
    show->addWidget(checkBox_quote);
    show->addWidget(checkBox_entrust);
    show->addWidget(checkBox_deal);
    show->addStretch();
    column->addLayout(show);
    auto *prompts = new QHBoxLayout;
    prompts->addWidget(new QLabel(tr("弹框设置"), content));
    // Radio buttons exclude each other among those with the same parent, so the pair gets a parent
    // of its own.
    auto *promptBox = new QWidget(content);
    auto *promptLayout = new QHBoxLayout(promptBox);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    radioButton_pointOut = new QRadioButton(tr("始终提示"), promptBox);
    radioButton_pointOut->setObjectName(QStringLiteral("radioButton_pointOut"));
    radioButton_pointOut->setChecked(true);
    radioButton_noPointOut = new QRadioButton(tr("不再提示"), promptBox);
    radioButton_noPointOut->setObjectName(QStringLiteral("radioButton_noPointOut"));
    promptLayout->addWidget(radioButton_pointOut);
    promptLayout->addWidget(radioButton_noPointOut);
    prompts->addWidget(promptBox);
    prompts->addStretch();
    column->addLayout(prompts);
    auto *line2 = new QFrame(content);
    line2->setFrameShape(QFrame::HLine);
    line2->setFixedHeight(1);
    column->addWidget(line2);

    auto *title3 = new QLabel(tr("买卖数量"), content);
    column->addWidget(title3);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    auto *quantityValidator = new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,9}$")), this);
    for (int row = 0; row < int(std::size(kQuantities)); ++row) {
        const QuantityDef &def = kQuantities[row];
        auto *edit = new QLineEdit(content);
        edit->setObjectName(QString::fromLatin1(def.edit));
        edit->setFixedSize(140, 26);
        // The amount needs a point and one to three decimals: "12.5" is accepted while "12" counts
        // as unfinished. The quantities take up to nine digits, and 999999999 still fits a 32-bit
        // int. setValidator takes no ownership, so the page is the validators' parent.
        edit->setValidator(row == 0 ? static_cast<QValidator *>(
                               new QRegExpValidator(QRegExp(QStringLiteral("^[0-9]{1,12}[.][0-9]{1,3}$")), this))
                                    : quantityValidator);
        grid->addWidget(new QLabel(tr(def.label), content), row, 0);
        grid->addWidget(edit, row, 1);
        // The position here equals the index in kQuantities, which loading, saving and resetting
        // rely on.
        quantityEdits << edit;
    }
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    const char *remarks[] = {
        "1.若特定代码数量设置中有有效代码，则以特定代码数量为准；",
        "2.若特定代码数量设置中有重复代码，则不允许新增同样同市场代码；",
        "3.若在特定代码数量设置中未设置相关代码，且默认金额设置>0，则\n以金额计算的数量为准；",
        "4.若在特定代码数量设置中未设置相关代码，且默认金额设置为0，则\n以买卖方向分别对应默认买入卖出值；",
        "5.若默认金额设置为0，且默认数量也设置为0，则全仓交易。",
    };
    for (const char *remark : remarks) {
        auto *label = new QLabel(tr(remark), content);
        label->setWordWrap(remark == remarks[2]);
        label->setObjectName(QStringLiteral("labelT0Setting_Small"));
        column->addWidget(label);
    }
    finishForm(form, new QLabel(tr("  特定代码数量设置:"), content));

    for (QLabel *title : { title1, title2, title3 })
        title->setObjectName(QStringLiteral("labelT0Setting_title"));
    line->setObjectName(QStringLiteral("frameLine"));
    line2->setObjectName(QStringLiteral("frameLine"));
}

// Fills the members only; bindStored and showParams bring them to the controls.
void T0WorkParamWidget::loadParams()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    for (int id = 0; id < int(std::size(kActions)); ++id) {
        const QString key = QString::fromLatin1(kActions[id].key);
        // A key never stored binds the action's default, as its edit already shows; otherwise the first save
        // would write 0 and leave every action without the key the page displayed.
        actionValues[id] = settings.contains(kGroup + key) ? readInt(settings, key) : kActions[id].defaultIndex;
    }
    quoteShow = readInt(settings, QStringLiteral("quoteShow"));
    transationShow = readInt(settings, QStringLiteral("transationShow"));
    popup = readInt(settings, QStringLiteral("popup"));
}

void T0WorkParamWidget::showParams()
{
    showHotKeyTexts();
    // Setting the boxes from transationShow must not run the slots that work transationShow out
    // from the boxes.
    const QSignalBlocker blockEntrust(checkBox_entrust);
    const QSignalBlocker blockDeal(checkBox_deal);
    // The value is 1, plus 1 for the entrust box, plus 2 for the deal box: 3 means deal alone and
    // 4 means both. Another value leaves the boxes as they are.
    switch (transationShow) {
    case 1:
        checkBox_entrust->setChecked(false);
        checkBox_deal->setChecked(false);
        break;
    case 2:
        checkBox_entrust->setChecked(true);
        checkBox_deal->setChecked(false);
        break;
    case 3:
        checkBox_entrust->setChecked(false);
        checkBox_deal->setChecked(true);
        break;
    case 4:
        checkBox_entrust->setChecked(true);
        checkBox_deal->setChecked(true);
        break;
    default:
        break;
    }
    if (popup == 1)
        radioButton_pointOut->setChecked(true);
    else if (popup == 2)
        radioButton_noPointOut->setChecked(true);
}

QString T0WorkParamWidget::hotKeyText(int index) const
{
    if ((index >= 13 && index <= 22) || index == 55)
        return QString();
    return HotKeyIndex::text(index);
}

void T0WorkParamWidget::loadQuantitySettings()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // A row added to kQuantities needs its index in kQuantityOrder as well, or it is neither
    // loaded nor saved.
    for (int row : kQuantityOrder) {
        const QuantityDef &def = kQuantities[row];
        const QString key = kGroup + QString::fromLatin1(def.key);
        if (!settings.contains(key))
            settings.setValue(key, QString::fromLatin1(def.missing));
        const QString text = settings.value(key).toString();
        quantityEdits.at(row)->setText(text.isEmpty() ? QString::fromLatin1(def.empty) : text);
    }
}

void T0WorkParamWidget::resetQuantitySettings()
{
    for (int row = 0; row < int(std::size(kQuantities)); ++row)
        quantityEdits.at(row)->setText(QString::fromLatin1(kQuantities[row].reset));
    clearSettingTable();
}

// Overridden so that a refill of the table refills the quantity edits with it.
void T0WorkParamWidget::fillSettingTable()
{
    loadQuantitySettings();
    T0SettingPage::fillSettingTable();
}

bool T0WorkParamWidget::eventFilter(QObject *watched, QEvent *event)
{
    const int action = actionOfEdit(watched);
    if (action >= 0) {
        if (event->type() == QEvent::FocusIn) {
            m_focusedAction = action;
        } else if (event->type() == QEvent::KeyPress) {
            keyPressEvent(static_cast<QKeyEvent *>(event));
            // Consumed, so the edit does not type the character, and Tab is captured instead of
            // moving the focus.
            return true;
        }
    }
    return T0SettingPage::eventFilter(watched, event);
}

void T0WorkParamWidget::keyPressEvent(QKeyEvent *event)
{
    // Keys that other fields leave unused never rebind the hot-key field last visited.
    const int focused = actionWithFocus();
    if (focused < 0)
        return;
    m_focusedAction = focused;
    const int key = event->key();
    // The keypad flag is dropped so that Ctrl with Insert or End from the number pad compares
    // equal to plain Ctrl.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Percent || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        toast(QStringLiteral("警告"), QStringLiteral("该快捷键不能被使用"));
        return;
    }
    int index = 0;
    // These three bind only with Ctrl alone: Ctrl+Backspace gives 82, while Backspace by itself or
    // with Ctrl+Shift is ignored.
    if (key == Qt::Key_Insert || key == Qt::Key_Backspace || key == Qt::Key_End) {
        if (mods != Qt::ControlModifier)
            return;
        index = key == Qt::Key_Insert ? 81 : key == Qt::Key_Backspace ? 82 : 83;
    } else {
        // Modifiers do not count here, so Shift+F5 is looked up as F5. A key outside the map gives
        // 0, below the first index, and is ignored.
        index = keyCodeToHotKey.value(key, 0);
    }
    if (index != 0)
        assignHotKey(index);
}

void T0WorkParamWidget::slotTenQuoteShow(bool) { }

void T0WorkParamWidget::slotFiveQuoteShow(bool) { }

// Choosing one radio button unchecks the other, whose toggled(false) must not touch popup; the
// early return sees to that.
void T0WorkParamWidget::slotOtherSettingPointOut(bool checked)
{
    if (!checked)
        return;
    popup = 1;
    radioButton_pointOut->setChecked(true);
}

void T0WorkParamWidget::slotOtherSettingNoPointOut(bool checked)
{
    if (!checked)
        return;
    popup = 2;
    radioButton_noPointOut->setChecked(true);
}

// Ticking raises transationShow by 1 and unticking lowers it by 1, which keeps the state of the
// deal box: 3 becomes 4 and back.
void T0WorkParamWidget::slotShowEntrust(int state)
{
    if (state == Qt::Checked) {
        if (transationShow == 1)
            transationShow = 2;
        else if (transationShow == 3)
            transationShow = 4;
    } else if (state == Qt::Unchecked) {
        if (transationShow == 2)
            transationShow = 1;
        else if (transationShow == 4)
            transationShow = 3;
    }
}

// The same scheme with a step of 2: ticking turns 2 into 4, unticking turns 4 into 2.
void T0WorkParamWidget::slotShowDeal(int state)
{
    if (state == Qt::Checked) {
        if (transationShow == 1)
            transationShow = 3;
        else if (transationShow == 2)
            transationShow = 4;
    } else if (state == Qt::Unchecked) {
        if (transationShow == 3)
            transationShow = 1;
        else if (transationShow == 4)
            transationShow = 2;
    }
}

void T0WorkParamWidget::slotPushButtonSaveClicked()
{
    // Turns the index-to-action map round into one index per action: the pair 9 to 7 sets
    // actionValues[7] to 9, which is stored as cancelAll.
    for (auto it = hotKeyToAction.cbegin(); it != hotKeyToAction.cend(); ++it)
        actionValues[it.value()] = it.key();
    {
        // The block ends the life of settings, whose destructor writes outstanding changes to the
        // file before the page is read again and the signal goes out.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        for (int id = 0; id < int(std::size(kActions)); ++id)
            settings.setValue(kGroup + QString::fromLatin1(kActions[id].key), actionValues.value(id));
        settings.setValue(kGroup + QStringLiteral("quoteShow"), quoteShow);
        settings.setValue(kGroup + QStringLiteral("transationShow"), transationShow);
        settings.setValue(kGroup + QStringLiteral("popup"), popup);
        // The table and the edits must be read before resetQuantitySettings below replaces their
        // contents.
        settings.setValue(params.settingsKey, settingTableValue());
        for (int row : kQuantityOrder)
            settings.setValue(kGroup + QString::fromLatin1(kQuantities[row].key), quantityEdits.at(row)->text());
    }
    // Shows what was stored rather than what was typed: a quantity saved empty comes back as "0".
    resetQuantitySettings();
    fillSettingTable();
    toast(QStringLiteral("提示"), QStringLiteral("T0设置已保存"));
    emit sig_T0WorkParamChanged();
}

// Changes the page and its members but writes nothing itself: the defaults reach the file with the
// next save, and reloadParams before that brings the stored values back.
void T0WorkParamWidget::slotPushButtonRestoreClicked()
{
    restoreDefaultBindings();
    quoteShow = 5;
    transationShow = 1;
    popup = 1;
    showParams();
    resetQuantitySettings();
}

// bindStored works from actionValues, so loadParams has to run first.
void T0WorkParamWidget::reloadParams()
{
    loadParams();
    // Bindings follow the file like every other value here: unsaved key changes are dropped, not written by
    // the next save behind the user's back.
    bindStored(actionValues);
    showParams();
    fillSettingTable();
}
