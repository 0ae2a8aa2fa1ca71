/*
 * Builds the dialog's widgets by hand, fills them from stored order values and turns the user's
 * answer into one of two signals. setOrderInfo stores the values and applyOrderInfo copies them to
 * the labels, so one dialog can be filled again for another order. OK, Return and Enter end in
 * sigSure; Cancel and Escape end in sigCancle. Code, account, price and quantity are shown exactly
 * as passed in; only the side is turned from a code into text.
 */
#include "TradeConfirmForm.h"

#include <TradeApiConvert.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

TradeConfirmForm::TradeConfirmForm(QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单"), true, parent)
    , ui(new Form)
{
    // Parentless until handed to the frame, as the frame expects.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("TradeConfirmForm"));
    // One row more than a bare confirmation: the price is shown, so what is confirmed is what leaves.
    content->resize(356, 190);
    ui->content = content;
    auto *vertical = new QVBoxLayout(content);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(10);
    grid->setContentsMargins(10, 10, 10, 0);
    vertical->addLayout(grid);

    // Lays out one row as caption, value and an expanding spacer that takes up spare width. The
    // value label is returned because applyOrderInfo later writes to it.
    auto addRow = [&](int row, const char *captionName, const QString &caption, const char *valueName, bool fixed) {
        auto *label = new QLabel(caption, content);
        label->setObjectName(QLatin1String(captionName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *value = new QLabel(content);
        value->setObjectName(QLatin1String(valueName));
        // The security row passes false, so its label is sized by the layout and its text instead
        // of being held at 140 by 26.
        if (fixed)
            value->setFixedSize(140, 26);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row, 2);
        return value;
    };
    ui->label_sideText = addRow(0, "label_side", QStringLiteral("委托方向"), "label_sideText", true);
    ui->label_securityText = addRow(1, "label_security", QStringLiteral("证券代码"), "label_securityText", false);
    ui->label_accountNameText
        = addRow(2, "label_accountName", QStringLiteral("资金账户"), "label_accountNameText", true);
    ui->label_priceText = addRow(3, "label_price", QStringLiteral("委托价格"), "label_priceText", true);
    ui->label_quantityText = addRow(4, "label_quantity", QStringLiteral("数量"), "label_quantityText", true);

    auto *bottom = new QWidget(content);
    bottom->setObjectName(QStringLiteral("widget_bottom"));
    bottom->setMaximumHeight(45);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setObjectName(QStringLiteral("horizontalLayout_5"));
    buttons->setSpacing(20);
    buttons->setContentsMargins(10, 10, 10, 10);
    ui->checkBox_confirm = new QCheckBox(QStringLiteral("不再提示"), bottom);
    ui->checkBox_confirm->setObjectName(QStringLiteral("checkBox_confirm"));
    ui->checkBox_confirm->setFixedSize(120, 30);
    buttons->addWidget(ui->checkBox_confirm);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->pushButton_OK = new QPushButton(QStringLiteral("确定"), bottom);
    ui->pushButton_OK->setFixedSize(58, 26);
    buttons->addWidget(ui->pushButton_OK);
    ui->pushButton_cancel = new QPushButton(QStringLiteral("取消"), bottom);
    ui->pushButton_cancel->setFixedSize(58, 26);
    buttons->addWidget(ui->pushButton_cancel);
    vertical->addWidget(bottom);

    setContentWidget(content);

    // The skin styles these like the buttons and values of the other common dialogs.
    ui->pushButton_cancel->setObjectName(QStringLiteral("btnCommon"));
    ui->pushButton_OK->setObjectName(QStringLiteral("btnCommon1"));
    // These names replace the ones addRow gave the value labels, and all five now share one name.
    // Reach the labels through ui, since a lookup by label_priceText finds nothing after this.
    for (QLabel *value : { ui->label_sideText, ui->label_securityText, ui->label_accountNameText, ui->label_priceText,
             ui->label_quantityText })
        value->setObjectName(QStringLiteral("labelCommon"));

    // No order is set yet, so this shows empty texts and the text for side 0 until setOrderInfo is
    // called.
    applyOrderInfo();
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &TradeConfirmForm::slotOnPushButtonCancelClicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &TradeConfirmForm::slotOnPushButtonOKClicked);
}

TradeConfirmForm::~TradeConfirmForm()
{
    // Frees only the struct of pointers, not the widgets they point to.
    delete ui;
}

void TradeConfirmForm::setOrderInfo(int side_, QString code_, QString account_, QString quantity_, QString price_)
{
    side = side_;
    code = std::move(code_);
    account = std::move(account_);
    quantity = std::move(quantity_);
    price = std::move(price_);
    applyOrderInfo();
}

void TradeConfirmForm::applyOrderInfo()
{
    // Changing the window flags hides a visible widget in Qt, so fill the dialog first and show it
    // afterwards.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->label_sideText->setText(TradeApiConvert::convertTSSideEnumToString(TSSideEnum(side)));
    ui->label_securityText->setText(code);
    ui->label_accountNameText->setText(account);
    ui->label_priceText->setText(price);
    ui->label_quantityText->setText(quantity);
    // A tick left from the previous order must not carry over to this one.
    ui->checkBox_confirm->setChecked(false);
    ui->pushButton_OK->setFocus(Qt::OtherFocusReason);
}

// Parity cannot replace these lists: 1 is a buy and 2 a sell, yet 14 and 16 are buys and 13 and 15
// sells. Side 0, the initial value, gives -1.
int TradeConfirmForm::buySellSideOf(int side)
{
    if (side == 1 || side == 14 || side == 16)
        return 1;
    if (side == 2 || side == 13 || side == 15)
        return 0;
    return -1;
}

// The base class is not called and the event is not ignored, so a key without a case here stops at
// this dialog and does nothing.
void TradeConfirmForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        emit sigCancle();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Going through click() keeps one path for mouse and keyboard, the one that ends in
        // slotOnPushButtonOKClicked.
        ui->pushButton_OK->click();
        break;
    default:
        break;
    }
}

void TradeConfirmForm::slotOnPushButtonOKClicked()
{
    hide();
    // The tick means "do not ask again", so it is inverted for tipAgain: a ticked box with side 2
    // emits sigSure(false, 0). Hiding comes first, so a directly connected slot runs with the
    // dialog already off the screen.
    emit sigSure(!ui->checkBox_confirm->isChecked(), buySellSideOf(side));
}

void TradeConfirmForm::slotOnPushButtonCancelClicked()
{
    hide();
    // The signal carries no arguments, so a tick made before cancelling is not reported.
    emit sigCancle();
}
