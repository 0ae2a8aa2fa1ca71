/*
 * Builds the deal pop-up and keeps its account label and its table on the same fund account.
 * DealForm creates the widget tree, then the constructor dresses the table, attaches a
 * DealDataModel and loads it once. Later refreshes go through updateDealTable, which reloads the
 * model in place, so column widths and header settings survive. closeDialog empties the view and
 * reports the closing by signal.
 */
#include "DealShowWidget.h"

#include "DealDataModel.h"

#include <HVHorizontalHeaderView.h>
#include <SkinChangeInterface.h>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

// Every widget is created under form or one of its descendants, so Qt's parent tree owns them and
// the struct holds plain pointers.
void DealForm::setupUi(QWidget *form)
{
    form->setObjectName(QStringLiteral("DealForm"));
    form->resize(1178, 574);
    form->setMinimumSize(0, 0);
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(5);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    dealwidget = new QWidget(form);
    dealwidget->setObjectName(QStringLiteral("dealwidget"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setVerticalStretch(100);
    dealwidget->setSizePolicy(policy);
    verticalLayout_3 = new QVBoxLayout(dealwidget);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);

    frameTitleDeal = new QFrame(dealwidget);
    frameTitleDeal->setObjectName(QStringLiteral("frameTitleDeal"));
    frameTitleDeal->setMinimumSize(0, 30);
    // Equal minimum and maximum heights pin the title bar to 30 pixels. 16777215 is Qt's largest
    // widget size, so the width stays unlimited.
    frameTitleDeal->setMaximumSize(16777215, 30);
    frameTitleDeal->setFrameShape(QFrame::StyledPanel);
    frameTitleDeal->setFrameShadow(QFrame::Raised);
    widget = new QWidget(frameTitleDeal);
    widget->setObjectName(QStringLiteral("widget"));
    // Placed by fixed geometry, because frameTitleDeal has no layout of its own. The strip keeps
    // this position and size when the pop-up is resized.
    widget->setGeometry(QRect(11, 0, 1171, 22));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    dealLabel = new QLabel(QStringLiteral("资金账号"), widget);
    dealLabel->setObjectName(QStringLiteral("dealLabel"));
    dealLabel->setWordWrap(false);
    horizontalLayout->addWidget(dealLabel);
    label_fundAcc = new QLabel(widget);
    label_fundAcc->setObjectName(QStringLiteral("label_fundAcc"));
    label_fundAcc->setWordWrap(false);
    horizontalLayout->addWidget(label_fundAcc);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_3->addWidget(frameTitleDeal);

    framePos = new QFrame(dealwidget);
    framePos->setObjectName(QStringLiteral("framePos"));
    framePos->setFrameShape(QFrame::StyledPanel);
    framePos->setFrameShadow(QFrame::Raised);
    gridLayout_2 = new QGridLayout(framePos);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    tableViewDeal = new QTableView(framePos);
    tableViewDeal->setObjectName(QStringLiteral("tableViewDeal"));
    QFont font = tableViewDeal->font();
    font.setPointSize(12);
    tableViewDeal->setFont(font);
    tableViewDeal->setAlternatingRowColors(true);
    gridLayout_2->addWidget(tableViewDeal, 0, 0, 1, 1);
    verticalLayout_3->addWidget(framePos);

    verticalLayout->addWidget(dealwidget, 5);
}

DealShowWidget::DealShowWidget(const QString &fundAccount, QWidget *parent)
    : PopupFrame(QStringLiteral("成交详情"), parent)
    , fundAccount(fundAccount)
{
    auto *content = new QWidget();
    // Fills the ui pointers, so it has to run before any use of ui below.
    ui.setupUi(content);
    setContentWidget(content);
    ui.label_fundAcc->setText(fundAccount);

    QTableView *table = ui.tableViewDeal;
    HVHorizontalHeaderView *header = setupPopupTable(table, Qt::AlignLeft | Qt::AlignVCenter);
    // These header alignments mirror DealDataModel::cellAlignment: column 0 centred, columns 4, 5
    // and 9 to the right.
    header->setColumnAlignment(0, Qt::AlignCenter);
    for (int column : { 4, 5, 9 })
        header->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    model = new DealDataModel(fundAccount, this);
    // The header has no sections until a model is set, so widths and resize modes per column can
    // only be applied after this.
    table->setModel(model);
    setMinimumSize(1400, 411);
    // Eight columns get fixed starting widths, 960 pixels together. The four stretching columns
    // below share what is left, at most 440 pixels at the minimum width of 1400.
    const QList<QPair<int, int>> widths { { 0, 60 }, { 1, 100 }, { 2, 80 }, { 4, 80 }, { 6, 80 }, { 9, 160 },
        { 10, 320 }, { 11, 80 } };
    for (const auto &width : widths)
        table->setColumnWidth(width.first, width.second);
    for (int column : { 3, 5, 7, 8 })
        header->setSectionResizeMode(column, QHeaderView::Stretch);

    // Uses the colour key that the model gives the account column, so label and column match. The
    // skin is read here once, at construction.
    ui.label_fundAcc->setStyleSheet(QStringLiteral("color:")
        + SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(kAccountColourKey)) + QLatin1Char(';'));
    model->updateModelData(fundAccount);
}

DealShowWidget::~DealShowWidget() = default;

void DealShowWidget::updateDealTable(const QString &account)
{
    // The member, the label and the model all carry the account and are changed together.
    fundAccount = account;
    ui.label_fundAcc->setText(account);
    model->updateModelData(account);
}

bool DealShowWidget::closeDialog()
{
    // Label and rows are emptied first, and repaint draws at once instead of queueing, so the
    // empty state is on screen before listeners of the signal run. The fundAccount member keeps
    // its value.
    ui.label_fundAcc->clear();
    model->clear();
    ui.dealwidget->repaint();
    emit sig_windowClosed();
    return false;
}
