/*
 * Builds a pop-up with two stacked tables, funds above positions, and fills them for one account.
 * The constructor lays out the widgets, styles the headers, attaches the models and runs the first
 * refresh; later calls to updateFundTable and updatePositionTable reload the models for the
 * account passed in. The fund table switches between two member models by account kind, while the
 * position table keeps one heap-allocated model. The views outlive these models during
 * destruction, so the destructor detaches them first.
 */
#include "InfoShow.h"

#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <VexBusinessData.h>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The frame comes back outside any layout, so the caller has to add it to the area; the label and
// the row layout belong to the frame.
QFrame *titleFrame(QWidget *area, const QString &frameName, const QString &labelName, const QString &text)
{
    auto *frame = new QFrame(area);
    frame->setObjectName(frameName);
    frame->setFixedHeight(30);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(frame);
    row->setSpacing(0);
    row->setContentsMargins(10, 0, 0, 0);
    auto *label = new QLabel(text, frame);
    label->setObjectName(labelName);
    label->setWordWrap(false);
    row->addWidget(label);
    // The expanding spacer takes the spare width and keeps the label at the left edge.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return frame;
}

// Adds its frame to the area's layout itself, unlike titleFrame. The area must therefore already
// have a layout, and the title must be added first to stay above the table.
HVTableView *tableFrame(QWidget *area, const QString &frameName, const QString &tableName)
{
    auto *frame = new QFrame(area);
    frame->setObjectName(frameName);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(frame);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *table = new HVTableView(frame);
    table->setObjectName(tableName);
    grid->addWidget(table, 0, 0);
    area->layout()->addWidget(frame);
    return table;
}

QWidget *area(QWidget *form, const QString &name)
{
    auto *widget = new QWidget(form);
    widget->setObjectName(name);
    auto *column = new QVBoxLayout(widget);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    return widget;
}

} // namespace

// Fills the form's pointers and returns a root without a parent; the constructor hands that root
// to setContentWidget.
QWidget *InfoShow::Form::setupUi()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("Form"));
    form->resize(1178, 615);
    form->setMinimumSize(0, 0);
    auto *layout = new QVBoxLayout(form);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);

    fundwidget = area(form, QStringLiteral("fundwidget"));
    frameTitleFund = titleFrame(
        fundwidget, QStringLiteral("frameTitleFund"), QStringLiteral("fundLabel"), QStringLiteral("资金信息"));
    fundwidget->layout()->addWidget(frameTitleFund);
    tableView = tableFrame(fundwidget, QStringLiteral("frameFund"), QStringLiteral("tableView"));
    layout->addWidget(fundwidget, 2);

    positionwidget = area(form, QStringLiteral("positionwidget"));
    QSizePolicy policy = positionwidget->sizePolicy();
    policy.setVerticalStretch(100);
    positionwidget->setSizePolicy(policy);
    frameTitlePos = titleFrame(
        positionwidget, QStringLiteral("frameTitlePos"), QStringLiteral("posLabel"), QStringLiteral("持仓信息"));
    positionwidget->layout()->addWidget(frameTitlePos);
    tableViewPosition = tableFrame(positionwidget, QStringLiteral("framePos"), QStringLiteral("tableViewPosition"));
    QFont font = tableViewPosition->font();
    font.setPointSize(12);
    tableViewPosition->setFont(font);
    // The stretch factors 2 and 5 divide the height between the areas: 700 pixels split into about
    // 200 and 500 where size limits allow.
    layout->addWidget(positionwidget, 5);
    return form;
}

InfoShow::InfoShow(const QString &fundAccount, QWidget *parent)
    : PopupFrame(QStringLiteral("持仓详情"), parent)
    , fundAccount(fundAccount)
{
    // The table pointers in ui are null until setupUi has run, so this precedes each use of them.
    setContentWidget(ui.setupUi());

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    HVHorizontalHeaderView *fundHeader = setupPopupTable(ui.tableView, right);
    if (VexBusinessData::GetInstance()->GetFundAccountType(fundAccount) == TSFundAccountType_CREDIT) {
        fundHeader->setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        fundHeader->setDefaultAlignment(Qt::AlignCenter);
    } else {
        // Centred vertically like the other titles, or it sits on the header's top edge.
        fundHeader->setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    fundHeader->setSectionResizeMode(QHeaderView::Stretch);
    updateFundTable(fundAccount);

    HVHorizontalHeaderView *positionHeader = setupPopupTable(ui.tableViewPosition, right);
    positionHeader->setColumnAlignment(0, Qt::AlignCenter);
    for (int column = 1; column <= 3; ++column)
        positionHeader->setColumnAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    // Created without a parent, so the destructor deletes it.
    positionModel = new PositionDataModel;
    ui.tableViewPosition->setModel(positionModel);
    setMinimumSize(1200, 411);
    positionHeader->setSectionResizeMode(QHeaderView::Stretch);
    // Section 0 exists only once the model is set, and the header-wide Stretch would overwrite
    // this mode, so it comes after both. Being Fixed is what lets column 0 keep the width of 60.
    positionHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    ui.tableViewPosition->setColumnWidth(0, 60);
    updatePositionTable(fundAccount);
}

InfoShow::~InfoShow()
{
    // The views let go of the models before the models go.
    ui.tableView->setModel(nullptr);
    ui.tableViewPosition->setModel(nullptr);
    delete positionModel;
}

void InfoShow::updateFundTable(const QString &fundAccount)
{
    // The account kind is asked on each call. The model is swapped only when it differs, because
    // setModel gives the view a new selection model.
    if (VexBusinessData::GetInstance()->GetFundAccountType(fundAccount) == TSFundAccountType_CREDIT) {
        if (ui.tableView->model() != &creditModel)
            ui.tableView->setModel(&creditModel);
        creditModel.updateModelData(fundAccount);
    } else {
        if (ui.tableView->model() != &fundModel)
            ui.tableView->setModel(&fundModel);
        fundModel.updateModelData(fundAccount);
    }
    ui.fundwidget->update();
}

void InfoShow::updatePositionTable(const QString &fundAccount)
{
    positionModel->updateModelData(fundAccount);
}

bool InfoShow::closeDialog()
{
    // Either fund model may hold a row from an earlier refresh, so both are emptied. Clearing
    // precedes the signal, so a directly connected slot runs after the models were cleared.
    fundModel.clear();
    creditModel.clear();
    positionModel->clear();
    ui.fundwidget->update();
    emit sig_windowClosed();
    return false;
}
