/*
 * Creates the order panel's widgets and layouts in code and stores their pointers in EntrustForm.
 * setupUi works from the outside in: the account strip, then four titled cells and the quote area
 * in a grid, then the contents of the cells. The helpers write through references to the form's
 * own pointers, so the order of calls matters: cell creates a content frame before buildColumn or
 * table may fill it. Slots are connected by object name at the very end, when the named widgets
 * exist.
 */
#include "EntrustForm.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The parent owns the label, and the name is what style sheets and connectSlotsByName go by,
// independent of the text shown.
QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QFrame *frame(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    return f;
}

// One cell of the panel's grid: a 30-pixel title frame over a content frame.
QWidget *cell(const QString &name, QFrame *&title, const QString &titleName, QLabel *&titleLabel,
    const QString &labelName, const QString &text, QFrame *&content, const QString &contentName, bool fixedTitle,
    int titleLeftMargin, QWidget *parent)
{
    // Title, titleLabel and content are outputs: they refer to the form's pointers, which are null
    // before this call. The content frame is left without a layout on purpose of the next step,
    // since buildColumn and table install their own and a widget can hold only one.
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    auto *v = new QVBoxLayout(w);
    v->setSpacing(0);
    v->setContentsMargins(0, 0, 0, 0);
    title = frame(titleName, w);
    // The open orders cell is the one caller that passes false, so its title may grow beyond 30
    // pixels.
    if (fixedTitle)
        title->setFixedHeight(30);
    else
        title->setMinimumHeight(30);
    auto *h = new QHBoxLayout(title);
    h->setSpacing(0);
    h->setContentsMargins(titleLeftMargin, 0, 0, 0);
    titleLabel = label(labelName, text, title);
    h->addWidget(titleLabel);
    // The expanding spacer takes the free width and keeps the title text at the left edge.
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    v->addWidget(title);
    content = frame(contentName, w);
    // Stretch factor 1 gives the content frame the height that the title does not use.
    v->addWidget(content, 1);
    return w;
}

// The targets of one entry column. The members are references to the form's pointers, so
// buildColumn's assignments land in EntrustForm even though Column is passed by value. It is
// filled by position: an initialiser out of order would still compile where the types match, and
// would swap two widgets.
struct Column
{
    QLineEdit *&code;
    QLabel *&name;
    QRadioButton *&plain;
    QRadioButton *&margin;
    QRadioButton *&repay;
    QLineEdit *&price;
    QLineEdit *&quantity;
    QLabel *&unit;
    QLabel *&maximum;
    QLabel **rowLabels;
};

// The lists are read by position. names holds code, security name, price, quantity, unit and
// maximum; labelNames and texts need six entries, one per row; sideNames and sideTexts need three.
// A shorter list would be read past its end.
void buildColumn(QFrame *content, const QString &gridName, const QStringList &names, const QStringList &labelNames,
    const QStringList &texts, const QStringList &sideNames, const QStringList &sideTexts, Column c)
{
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(10);
    auto *grid = new QGridLayout();
    grid->setObjectName(gridName);
    grid->setSpacing(10);
    v->addLayout(grid);
    // Captions fill column 0 of rows 0 to 5: code, name, side, price, quantity, maximum. The row
    // numbers used for the inputs below must follow the same order.
    for (int row = 0; row < 6; ++row) {
        c.rowLabels[row] = label(labelNames.at(row), texts.at(row), content);
        grid->addWidget(c.rowLabels[row], row, 0);
    }
    // Takes the pointer by reference, so the new edit is stored in the form and not in a local
    // copy.
    auto field = [&](QLineEdit *&edit, const QString &name) {
        edit = new QLineEdit(content);
        edit->setObjectName(name);
        edit->setFixedSize(160, 32);
    };
    field(c.code, names.at(0));
    grid->addWidget(c.code, 0, 1);
    c.name = label(names.at(1), QString(), content);
    c.name->setFixedSize(160, 32);
    grid->addWidget(c.name, 1, 1);
    auto *sides = new QHBoxLayout();
    // The order must match sideNames and sideTexts. Radio buttons with the same parent exclude one
    // another, and each column passes its own content frame, so a choice in the buy column leaves
    // the sell column alone.
    QRadioButton **buttons[] = { &c.plain, &c.margin, &c.repay };
    for (int i = 0; i < 3; ++i) {
        *buttons[i] = new QRadioButton(sideTexts.at(i), content);
        (*buttons[i])->setObjectName(sideNames.at(i));
        (*buttons[i])->setMinimumHeight(30);
        (*buttons[i])->setMaximumHeight(50);
        sides->addWidget(*buttons[i]);
    }
    grid->addLayout(sides, 2, 1);
    field(c.price, names.at(2));
    grid->addWidget(c.price, 3, 1);
    // The quantity shares its grid cell with the unit label. The trailing stretch keeps both
    // together at the left.
    auto *qty = new QHBoxLayout();
    field(c.quantity, names.at(3));
    qty->addWidget(c.quantity);
    c.unit = label(names.at(4), QString(), content);
    qty->addWidget(c.unit);
    qty->addStretch();
    grid->addLayout(qty, 4, 1);
    c.maximum = label(names.at(5), QString(), content);
    c.maximum->setFixedSize(160, 32);
    grid->addWidget(c.maximum, 5, 1);
    // Row 6 and column 2 hold no inputs. They absorb spare height and width, so the six rows stay
    // packed at the top left.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
    grid->setColumnStretch(2, 1);
}

// Fills an empty content frame with one table. Columns, headers and behaviour are not set here.
QTableWidget *table(const QString &name, QFrame *content)
{
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto *t = new QTableWidget(content);
    t->setObjectName(name);
    v->addWidget(t);
    return t;
}

} // namespace

void EntrustForm::setupUi(QWidget *panel)
{
    // A name set by the caller is kept; only a nameless panel gets the default.
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("EntrustWidget"));
    panel->resize(1500, 800);
    panel->setMinimumSize(600, 400);
    panel->setWindowTitle(QStringLiteral("Form"));
    auto *gridLayout = new QGridLayout(panel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    widget_swiftdesk = new QWidget(panel);
    widget_swiftdesk->setObjectName(QStringLiteral("widget_swiftdesk"));
    gridLayout->addWidget(widget_swiftdesk, 0, 0);
    auto *verticalLayout_9 = new QVBoxLayout(widget_swiftdesk);
    verticalLayout_9->setSpacing(0);
    verticalLayout_9->setContentsMargins(0, 0, 0, 0);

    widget_account = new QWidget(widget_swiftdesk);
    widget_account->setObjectName(QStringLiteral("widget_account"));
    auto *horizontalLayout_4 = new QHBoxLayout(widget_account);
    horizontalLayout_4->setSpacing(20);
    horizontalLayout_4->setContentsMargins(10, 10, 10, 10);
    // Puts a caption and its value side by side as one group. Groups appear from left to right in
    // the order of the calls.
    auto pair = [&](QWidget *first, QWidget *second) {
        auto *h = new QHBoxLayout();
        h->setSpacing(10);
        h->addWidget(first);
        h->addWidget(second);
        horizontalLayout_4->addLayout(h);
    };
    label_6 = label(QStringLiteral("label_6"), QStringLiteral("资金账户"), widget_account);
    comboBox_fundAccountId = new QComboBox(widget_account);
    comboBox_fundAccountId->setObjectName(QStringLiteral("comboBox_fundAccountId"));
    comboBox_fundAccountId->setMinimumSize(140, 26);
    pair(label_6, comboBox_fundAccountId);
    label_fundName1 = label(QStringLiteral("label_fundName1"), QStringLiteral("上海可用资金"), widget_account);
    // The amount labels start empty, with only their captions set.
    label_shFund = label(QStringLiteral("label_shFund"), QString(), widget_account);
    pair(label_fundName1, label_shFund);
    label_fundName2 = label(QStringLiteral("label_fundName2"), QStringLiteral("深圳可用资金"), widget_account);
    label_szFund = label(QStringLiteral("label_szFund"), QString(), widget_account);
    pair(label_fundName2, label_szFund);
    label_fundName3 = label(QStringLiteral("label_fundName3"), QStringLiteral("融券冻结金额"), widget_account);
    label_fund3 = label(QStringLiteral("label_fund3"), QString(), widget_account);
    pair(label_fundName3, label_fund3);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_9->addWidget(widget_account);

    auto *grid = new QWidget(widget_swiftdesk);
    gridLayout_2 = new QGridLayout(grid);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(5);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    // The grid takes the remaining height, while the account strip above keeps its natural one.
    verticalLayout_9->addWidget(grid, 1);

    // The four cells must exist before the buildColumn and table calls below, which use the
    // content frames set here.
    QWidget *buy = cell(QStringLiteral("widget_buy"), frame_buyTitle, QStringLiteral("frame_buyTitle"), label_buy,
        QStringLiteral("label_buy"), QStringLiteral("买入"), frame_buyInfo, QStringLiteral("frame_buyInfo"), true, 10,
        grid);
    QWidget *open = cell(QStringLiteral("widget_unfinished"), frame_unfinishedTitle,
        QStringLiteral("frame_unfinishedTitle"), label_8, QStringLiteral("label_8"), QStringLiteral("撤单委托"),
        frame_unfinishedInfo, QStringLiteral("frame_unfinishedInfo"), false, 0, grid);
    QWidget *sell = cell(QStringLiteral("widget_sell"), frame_sellTitle, QStringLiteral("frame_sellTitle"), label_sell,
        QStringLiteral("label_sell"), QStringLiteral("卖出"), frame_sellInfo, QStringLiteral("frame_sellInfo"), true, 0,
        grid);
    QWidget *done = cell(QStringLiteral("widget_finished"), frame_finishedTitle, QStringLiteral("frame_finishedTitle"),
        label_9, QStringLiteral("label_9"), QStringLiteral("成交信息"), frame_finishedInfo,
        QStringLiteral("frame_finishedInfo"), true, 0, grid);
    gridLayout_2->addWidget(buy, 0, 0);
    gridLayout_2->addWidget(open, 0, 1);
    gridLayout_2->addWidget(sell, 1, 0);
    gridLayout_2->addWidget(done, 1, 1);
    widget_quote = new QWidget(grid);
    widget_quote->setObjectName(QStringLiteral("widget_quote"));
    widget_quote->setFixedWidth(300);
    // Starts at row 0, column 2 and spans two rows, so the quote area stands beside both the buy
    // and the sell row.
    gridLayout_2->addWidget(widget_quote, 0, 2, 2, 1);
    // Extra width goes to the column with the two tables, as the quote area is fixed at 300
    // pixels.
    gridLayout_2->setColumnStretch(1, 1);

    // By position, label_buyPice becomes the unit label beside the quantity, and
    // labelAvaliable_buy becomes the maximum in the last row.
    buildColumn(frame_buyInfo, QStringLiteral("gridLayout_4"),
        { "lineEdit_zqdm", "labelSecurityCode_buy", "lineEdit_wtjg", "lineEdit_wtsl", "label_buyPice",
            "labelAvaliable_buy" },
        { "label", "label_2", "label_16", "label_3", "label_4", "label_5" },
        { "证券代码", "证券名称", "买卖方向", "委托价格", "委托数量", "可买数量" },
        { "radioButton_buy", "radioButton_marginBuy", "radioButton_repayBuy" }, { "买入", "融资买", "买券还" },
        Column { lineEdit_zqdm, labelSecurityCode_buy, radioButton_buy, radioButton_marginBuy, radioButton_repayBuy,
            lineEdit_wtjg, lineEdit_wtsl, label_buyPice, labelAvaliable_buy, buyRowLabels });
    // Same positions as the buy call; only the names, texts and targets differ.
    buildColumn(frame_sellInfo, QStringLiteral("gridLayout_3"),
        { "lineEdit_zqdm2", "labelSecurityCode_sell", "lineEdit_wtjg2", "lineEdit_wtsl2", "label_sellPice",
            "labelAvaliable_sell" },
        { "label_11", "label_12", "label_17", "label_13", "label_14", "label_15" },
        { "证券代码", "证券名称", "买卖方向", "委托价格", "委托数量", "可卖数量" },
        { "radioButton_sell", "radioButton_marginSell", "radioButton_repaySell" }, { "卖出", "融券卖", "卖券还" },
        Column { lineEdit_zqdm2, labelSecurityCode_sell, radioButton_sell, radioButton_marginSell,
            radioButton_repaySell, lineEdit_wtjg2, lineEdit_wtsl2, label_sellPice, labelAvaliable_sell,
            sellRowLabels });
    tableWidget_entrust = table(QStringLiteral("tableWidget_entrust"), frame_unfinishedInfo);
    tableWidget_tran = table(QStringLiteral("tableWidget_tran"), frame_finishedInfo);

    // Has to stay last: it matches slots against the children that exist at this moment, so a
    // widget created later would not be connected.
    QMetaObject::connectSlotsByName(panel);
}
