/*
 * Builds the desk: a guide tree on the left and a stack of pages on the right. The constructor
 * lays out the form, sizes the splitter from the primary screen, fills the guide and opens the
 * first page by calling slotItemClicked itself. Later clicks go through the same slot, which finds
 * the page by the clicked title, creates it when it is still missing and brings it to the front.
 * The fold slot swaps the tree for a spacer that this class owns whenever the layout does not.
 */
#include "QuickorderWidget.h"

#include "EntrustWidget.h"
#include "MultiMarketShowWidget.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaObject>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Q_INIT_RESOURCE may not be used inside a namespace, so this helper stands outside the anonymous
// one.
static void initQuickorderResources()
{
    Q_INIT_RESOURCE(quickorder);
}

namespace {

QIcon guideIcon(const QString &path)
{
    return QIcon(QPixmap(path).scaled(18, 18, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

// The form only keeps pointers; the widgets are owned by their Qt parents, so deleting the form
// frees none of them.
void QuickorderForm::setupUi(QWidget *desk)
{
    // A name given to the desk beforehand is kept.
    if (desk->objectName().isEmpty())
        desk->setObjectName(QStringLiteral("QuickorderWidget"));
    desk->resize(1053, 687);
    desk->setWindowTitle(QStringLiteral("Form"));
    horizontalLayout = new QHBoxLayout(desk);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, desk);
    splitter->setObjectName(QStringLiteral("splitter"));
    horizontalLayout->addWidget(splitter);

    widgetLeft = new QWidget(splitter);
    widgetLeft->setObjectName(QStringLiteral("widgetLeft"));
    widgetLeft->setMinimumSize(24, 0);
    widgetLeft->setMaximumSize(182, 16777215);
    verticalLayout_left = new QVBoxLayout(widgetLeft);
    verticalLayout_left->setObjectName(QStringLiteral("verticalLayout_left"));
    verticalLayout_left->setSpacing(0);
    verticalLayout_left->setContentsMargins(0, 0, 0, 0);
    widgetGuideTitle = new QWidget(widgetLeft);
    widgetGuideTitle->setObjectName(QStringLiteral("widgetGuideTitle"));
    widgetGuideTitle->setMinimumSize(0, 0);
    widgetGuideTitle->setMaximumWidth(180);
    horizontalLayout_2 = new QHBoxLayout(widgetGuideTitle);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    toolButtonGuideTitle = new QToolButton(widgetGuideTitle);
    toolButtonGuideTitle->setObjectName(QStringLiteral("toolButtonGuideTitle"));
    toolButtonGuideTitle->setText(QStringLiteral("ToolButton"));
    horizontalLayout_2->addWidget(toolButtonGuideTitle);
    verticalLayout_left->addWidget(widgetGuideTitle);
    treeWidgetGuide = new QTreeWidget(widgetLeft);
    treeWidgetGuide->setObjectName(QStringLiteral("treeWidgetGuide"));
    treeWidgetGuide->headerItem()->setText(0, QString());
    verticalLayout_left->addWidget(treeWidgetGuide);
    splitter->addWidget(widgetLeft);

    stackedWidgetRight = new QStackedWidget(splitter);
    stackedWidgetRight->setObjectName(QStringLiteral("stackedWidgetRight"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHeightForWidth(stackedWidgetRight->sizePolicy().hasHeightForWidth());
    stackedWidgetRight->setSizePolicy(policy);
    splitter->addWidget(stackedWidgetRight);

    // Comes last because it matches slots such as on_toolButtonGuideTitle_clicked to children by
    // object name, so the children must exist and be named by now.
    QMetaObject::connectSlotsByName(desk);
}

int QuickorderWidget::guideWidthFor(int screenWidth, int screenHeight)
{
    // An unknown screen counts as 1920 wide. So 1366 by 768 gives 142, 1600 by 900 gives 182, and
    // 0 by 0 also gives 182.
    const int width = (screenWidth >= 1 && screenHeight >= 1) ? screenWidth : 1920;
    return width < 1600 ? 142 : 182;
}

QuickorderWidget::QuickorderWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new QuickorderForm)
{
    // The icons below are loaded from resource paths, so the resources must be registered before
    // them.
    initQuickorderResources();
    ui->setupUi(this);
    ui->widgetGuideTitle->hide();

    QRect screen;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();
    const int width = (screen.width() >= 1 && screen.height() >= 1) ? screen.width() : 1920;
    guideWidth = guideWidthFor(screen.width(), screen.height());
    // The right part gets what the guide and 6 more pixels leave: on a 1920 screen 182 and 1732.
    // The splitter scales these to its real width, so they act as proportions.
    ui->splitter->setSizes({ guideWidth, width - guideWidth - 6 });

    guideSpacer = new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui->toolButtonGuideTitle->setIcon(guideIcon(QStringLiteral(":/resource/image/darkblue/switch_close.png")));
    ui->toolButtonGuideTitle->setEnabled(false);
    guideTitles = { QStringLiteral("单股交易"), QStringLiteral("行情展示") };
    QTreeWidgetItem *first = nullptr;
    for (const QString &title : guideTitles) {
        auto *item = new QTreeWidgetItem(ui->treeWidgetGuide);
        item->setText(0, title);
        if (!first)
            first = item;
    }
    ui->treeWidgetGuide->header()->hide();
    ui->treeWidgetGuide->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->treeWidgetGuide->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->treeWidgetGuide->setCurrentItem(first);
    connect(ui->treeWidgetGuide, &QTreeWidget::itemClicked, this, &QuickorderWidget::slotItemClicked);
    // Setting the current item emits no itemClicked, so the first page is opened by a direct call.
    slotItemClicked(first, 0);
}

QuickorderWidget::~QuickorderWidget()
{
    // The spacer belongs to the layout only while the guide is folded.
    if (guideSpacer && ui->verticalLayout_left->indexOf(guideSpacer) >= 0)
        ui->verticalLayout_left->removeItem(guideSpacer);
    // Once it is out of the layout the spacer has no other owner. Left inside, it would be deleted
    // a second time when the layout goes with the base class.
    delete guideSpacer;
    delete ui;
}

void QuickorderWidget::slotItemClicked(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    // The title is the key: its place in guideTitles picks the page, 0 for the order panel and 1
    // for the quotes. Any other text gives -1 and changes nothing. A renamed or reordered title
    // must keep these positions.
    const int index = guideTitles.indexOf(item->text(column));
    if (index == 0) {
        if (!entrustPage) {
            entrustPage = new EntrustWidget(this);
            ui->stackedWidgetRight->addWidget(entrustPage);
        }
        ui->stackedWidgetRight->setCurrentWidget(entrustPage);
    } else if (index == 1) {
        if (!quotePage) {
            quotePage = new MultiMarketShowWidget(this);
            ui->stackedWidgetRight->addWidget(quotePage);
        }
        ui->stackedWidgetRight->setCurrentWidget(quotePage);
    }
}

void QuickorderWidget::on_toolButtonGuideTitle_clicked(bool checked)
{
    if (checked) {
        // Position 1 lies between the title row and the tree. The indexOf test keeps the spacer
        // from entering the layout twice.
        if (ui->verticalLayout_left->indexOf(guideSpacer) < 0)
            ui->verticalLayout_left->insertItem(1, guideSpacer);
        ui->toolButtonGuideTitle->setIcon(guideIcon(QStringLiteral(":/resource/image/darkblue/switch_open.png")));
        ui->treeWidgetGuide->hide();
    } else {
        // removeItem does not delete the spacer; it comes back to this class and can be inserted
        // again.
        ui->verticalLayout_left->removeItem(guideSpacer);
        ui->toolButtonGuideTitle->setIcon(guideIcon(QStringLiteral(":/resource/image/darkblue/switch_close.png")));
        ui->treeWidgetGuide->show();
    }
}
