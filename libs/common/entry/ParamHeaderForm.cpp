/*
 * Builds the header of an order parameter panel: the mode buttons with the single-account box, the
 * security code row, and a stack with one page for each mode. buildParamHeaderForm must run first,
 * because it fills the pointers in `ui` that the other functions use unchecked. setUpParamHeader
 * then adds the event filters, the mode group, the stored single-account choice and the first
 * over-price validator. The last two functions adjust the over-price row afterwards. No signal is
 * connected here, so checking a mode button does not by itself turn the page.
 */
#include "ParamHeaderForm.h"

#include "OrderEntryKit.h"

#include <ClientConfig.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vexentry {

namespace {

// The fixed width lets the edits behind different captions start at the same x position.
QLabel *rightLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFixedWidth(70);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Checkable only: until setUpParamHeader groups the buttons, checking one does not release the
// other.
QPushButton *modeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(60, 26);
    button->setCheckable(true);
    return button;
}

} // namespace

// Fills `ui` and returns the page layouts so that the caller can add its own rows. `widget` must
// not have a layout yet, since Qt refuses a second one.
ParamHeaderLayouts buildParamHeaderForm(QWidget *widget, ParamHeaderForm &ui)
{
    ParamHeaderLayouts layouts;
    auto *outer = new QVBoxLayout(widget);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setContentsMargins(0, 0, 0, 0);
    ui.widget_paramHeader = new QWidget(widget);
    ui.widget_paramHeader->setObjectName(QStringLiteral("widget_paramHeader"));
    auto *headerLayout = new QHBoxLayout(ui.widget_paramHeader);
    headerLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    headerLayout->setSpacing(6);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *modeRow = new QHBoxLayout();
    modeRow->setObjectName(QStringLiteral("horizontalLayout"));
    modeRow->setSpacing(0);
    // A side of -1 is left unset, which counts as 0 in a nested layout, so only the right margin
    // of 5 shows.
    modeRow->setContentsMargins(-1, -1, 5, -1);
    headerLayout->addLayout(modeRow);
    ui.pushButton_common
        = modeButton(QStringLiteral("普通"), QStringLiteral("pushButton_common"), ui.widget_paramHeader);
    ui.pushButton_common->setChecked(true);
    ui.pushButton_intelligence
        = modeButton(QStringLiteral("算法"), QStringLiteral("pushButton_intelligence"), ui.widget_paramHeader);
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
    ui.label = rightLabel(QStringLiteral("证券代码"), QStringLiteral("label"), widget);
    ui.lineEdit_securityId = new QLineEdit(widget);
    ui.lineEdit_securityId->setObjectName(QStringLiteral("lineEdit_securityId"));
    codeRow->addWidget(ui.label);
    codeRow->addWidget(ui.lineEdit_securityId);
    outer->addLayout(codeRow);

    ui.stackedWidget = new QStackedWidget(widget);
    ui.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Created without a parent; the stack takes ownership when the page is added below.
    ui.page_common = new QWidget();
    ui.page_common->setObjectName(QStringLiteral("page_common"));
    layouts.commonPage = new QVBoxLayout(ui.page_common);
    layouts.commonPage->setObjectName(QStringLiteral("verticalLayout"));
    layouts.commonPage->setContentsMargins(0, 0, 0, 0);
    layouts.commonRows = new QVBoxLayout();
    layouts.commonRows->setObjectName(QStringLiteral("verticalLayout_4"));
    layouts.commonRows->setContentsMargins(-1, -1, -1, 0);
    layouts.commonPage->addLayout(layouts.commonRows);
    auto *offerRow = new QHBoxLayout();
    offerRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    ui.label_4 = rightLabel(QStringLiteral("报价方式"), QStringLiteral("label_4"), ui.page_common);
    ui.comboBox_commonOrderType = new QComboBox(ui.page_common);
    ui.comboBox_commonOrderType->setObjectName(QStringLiteral("comboBox_commonOrderType"));
    offerRow->addWidget(ui.label_4);
    offerRow->addWidget(ui.comboBox_commonOrderType);
    auto *overRow = new QHBoxLayout();
    overRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    ui.label_2 = rightLabel(QStringLiteral("单笔超价"), QStringLiteral("label_2"), ui.page_common);
    ui.lineEdit_commonOverPrice = new QLineEdit(ui.page_common);
    ui.lineEdit_commonOverPrice->setObjectName(QStringLiteral("lineEdit_commonOverPrice"));
    ui.label_3 = new QLabel(QStringLiteral("元"), ui.page_common);
    ui.label_3->setObjectName(QStringLiteral("label_3"));
    ui.label_3->setFixedWidth(20);
    overRow->addWidget(ui.label_2);
    overRow->addWidget(ui.lineEdit_commonOverPrice);
    overRow->addWidget(ui.label_3);
    layouts.commonRows->addLayout(offerRow);
    layouts.commonRows->addLayout(overRow);
    ui.page_intelligence = new QWidget();
    ui.page_intelligence->setObjectName(QStringLiteral("page_intelligence"));
    // This page gets a layout but no rows; the caller fills it through the returned `algoPage`.
    layouts.algoPage = new QVBoxLayout(ui.page_intelligence);
    layouts.algoPage->setObjectName(QStringLiteral("verticalLayout_2"));
    layouts.algoPage->setContentsMargins(0, 0, 0, 0);
    // The first page added becomes the current one, which agrees with the button checked above.
    // The order fixes the indexes: 0 for the common page, 1 for the algo page.
    ui.stackedWidget->addWidget(ui.page_common);
    ui.stackedWidget->addWidget(ui.page_intelligence);
    outer->addWidget(ui.stackedWidget);
    return layouts;
}

// Returns the mode group, owned by `owner`; `filter` sees the events of the code and over-price
// edits before they do.
QButtonGroup *setUpParamHeader(const ParamHeaderForm &ui, QObject *filter, QWidget *owner, const QString &singleModeKey)
{
    ui.comboBox_commonOrderType->setView(new QListView(ui.comboBox_commonOrderType));
    ui.lineEdit_securityId->installEventFilter(filter);
    ui.lineEdit_commonOverPrice->installEventFilter(filter);
    auto *modes = new QButtonGroup(owner);
    modes->setExclusive(true);
    // Added without ids, so Qt numbers the buttons from -2 downwards; these ids cannot serve as
    // page indexes.
    modes->addButton(ui.pushButton_common);
    modes->addButton(ui.pushButton_intelligence);
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // A missing key or a text that is no integer counts as off: "1" gives true, "0" and "abc" give
    // false.
    const bool single = settings.contains(singleModeKey) && settings.value(singleModeKey).toInt() != 0;
    ui.checkBox_singleMode->setChecked(single);
    // When the setting asks for single-account mode the box is checked and locked. A slot
    // connected to the box after this call misses that change and has to read the state itself.
    ui.checkBox_singleMode->setEnabled(!single);
    // Takes 1 to 12 digits with up to three decimals: "12.345" passes, ".5" is refused, and "12."
    // can be typed but is not acceptable as a final value.
    ui.lineEdit_commonOverPrice->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^[0-9]{1,12}([.][0-9]{1,3})?$")), ui.lineEdit_commonOverPrice));
    return modes;
}

void showOverPriceRow(const ParamHeaderForm &ui, bool visible, double overPrice, int decimals)
{
    ui.label_2->setVisible(visible);
    ui.lineEdit_commonOverPrice->setVisible(visible);
    ui.label_3->setVisible(visible);
    ui.lineEdit_commonOverPrice->setText(QString::number(overPrice, 'f', decimals));
}

// Two places for a stock, three for anything else. The validator does not restrain setText, so
// showOverPriceRow needs matching `decimals`: "1.500" under the two-place pattern would leave the
// edit without acceptable input.
void setOverPricePattern(const ParamHeaderForm &ui, bool stock)
{
    replaceValidator(ui.lineEdit_commonOverPrice, pricePattern(stock ? 2 : 3), ui.lineEdit_commonOverPrice);
}

} // namespace vexentry
