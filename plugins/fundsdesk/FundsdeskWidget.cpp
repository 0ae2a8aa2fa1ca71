/*
 * Lays out the desk as a splitter with a guide tree on the left and a stack of pages on the right.
 * A click in the tree goes to slotItemChanged, which finds the page by the item's text, builds it
 * on first use and brings it to the front. slotHideLeftGuide folds the guide to a narrow strip and
 * back, and the spacer that fills the strip changes owner on the way, which the destructor takes
 * into account.
 */
#include "FundsdeskWidget.h"

#include "BankTransferWidget.h"
#include "FundTransfer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Outside any namespace, as the resource initialiser must be.
static void initFundsdeskResources()
{
    // Makes the icons compiled into the program reachable under ":/".
    Q_INIT_RESOURCE(fundsdesk);
}

namespace {

QIcon switchIcon(const char *path)
{
    return QIcon(QPixmap(QString::fromLatin1(path)).scaled(18, 18, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

int FundsdeskWidget::guideWidthFor(const QSize &screen)
{
    // An empty or unknown screen size is treated as 1920 wide. A width of 1366 gives a guide of
    // 142, and 1600 or more gives 182.
    const int width = screen.width() >= 1 && screen.height() >= 1 ? screen.width() : 1920;
    return width < 1600 ? 142 : 182;
}

FundsdeskWidget::FundsdeskWidget(QWidget *parent)
    : QWidget(parent)
{
    // Must come before the first switchIcon call, which loads its picture from these resources.
    initFundsdeskResources();
    setObjectName(QStringLiteral("FundsdeskWidget"));
    resize(990, 737);
    setWindowTitle(QStringLiteral("Fundsdesk"));
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(splitter);

    guideArea = new QWidget(splitter);
    guideArea->setObjectName(QStringLiteral("widget_guideManage"));
    // 24 is the width slotHideLeftGuide folds to, and 182 is the widest value guideWidthFor
    // returns.
    guideArea->setMinimumWidth(24);
    guideArea->setMaximumWidth(182);
    guideLayout = new QVBoxLayout(guideArea);
    guideLayout->setObjectName(QStringLiteral("verticalLayout"));
    guideLayout->setSpacing(0);
    guideLayout->setContentsMargins(0, 0, 0, 0);
    guideTitle = new QWidget(guideArea);
    guideTitle->setObjectName(QStringLiteral("widget_leftGuideTitle"));
    guideTitle->setMaximumWidth(180);
    auto *titleLayout = new QHBoxLayout(guideTitle);
    titleLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    titleLayout->setSpacing(6);
    titleLayout->setContentsMargins(0, 3, 6, 3);
    titleLayout->addItem(new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    hideButton = new QToolButton(guideTitle);
    hideButton->setObjectName(QStringLiteral("toolButton_hide"));
    titleLayout->addWidget(hideButton);
    guideLayout->addWidget(guideTitle);
    tree = new QTreeWidget(guideArea);
    tree->setObjectName(QStringLiteral("treeWidget_left"));
    tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    tree->setMinimumWidth(24);
    tree->setMaximumWidth(180);
    tree->setColumnCount(1);
    guideLayout->addWidget(tree);

    stack = new QStackedWidget(splitter);
    stack->setObjectName(QStringLiteral("stackedWidget_right"));
    stack->setMinimumWidth(100);

    // The title bar stays hidden; its hide button keeps its connection for a skin that shows it.
    guideTitle->hide();

    // A default QSize is -1 by -1, so without a primary screen both checks below fall back to
    // 1920.
    QSize screenSize;
    if (const QScreen *screen = QApplication::primaryScreen())
        screenSize = screen->geometry().size();
    guideWidth_ = guideWidthFor(screenSize);
    const int screenWidth = screenSize.width() >= 1 && screenSize.height() >= 1 ? screenSize.width() : 1920;
    // On a 1920 screen this asks for 182 and 1732. The splitter spreads its real width in that
    // proportion, so the sum need not match the window.
    splitter->setSizes({ guideWidth_, screenWidth - guideWidth_ - 6 });

    // Created without an owner: it joins the guide layout only while the tree is hidden.
    filler = new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
    hideButton->setIcon(switchIcon(":/resource/image/darkblue/switch_close.png"));
    tree->header()->hide();

    // The order matters: slotItemChanged takes index 0 for the bank page and index 1 for the
    // allocation page.
    guideTexts = QStringList { QStringLiteral("银证转账"), QStringLiteral("资金划拨") };
    connect(tree, &QTreeWidget::itemClicked, this, &FundsdeskWidget::slotItemChanged);
    for (const QString &text : qAsConst(guideTexts)) {
        auto *item = new QTreeWidgetItem(tree);
        item->setText(0, text);
    }
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setCurrentItem(tree->topLevelItem(0));
    // Setting the current item does not emit itemClicked, so the slot is called directly to show
    // the first page.
    slotItemChanged(tree->topLevelItem(0), 0);
    connect(hideButton, &QToolButton::clicked, this, &FundsdeskWidget::slotHideLeftGuide);
}

FundsdeskWidget::~FundsdeskWidget()
{
    // The spacer belongs to the layout while it is in it.
    if (guideShown)
        delete filler;
}

void FundsdeskWidget::slotItemChanged(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    // Looked up by text, so the tree items must carry exactly the strings of guideTexts. Any other
    // text gives -1 and leaves the current page in place.
    const int position = guideTexts.indexOf(item->text(column));
    QWidget *page = nullptr;
    if (position == 0) {
        if (!bankPage) {
            bankPage = new BankTransferWidget(this);
            stack->addWidget(bankPage);
        }
        page = bankPage;
    } else if (position == 1) {
        // Built on the first visit and kept, so switching back and forth preserves what the page
        // holds.
        if (!allocationPage_) {
            allocationPage_ = new FundTransfer(this);
            stack->addWidget(allocationPage_);
        }
        page = allocationPage_;
    }
    if (page)
        stack->setCurrentWidget(page);
}

void FundsdeskWidget::slotHideLeftGuide()
{
    if (guideShown) {
        // Index 1 is right below the title row. With the tree hidden, the expanding spacer takes
        // up the free height and holds the title row at the top.
        guideLayout->insertItem(1, filler);
        tree->hide();
        guideShown = false;
        hideButton->setIcon(switchIcon(":/resource/image/darkblue/switch_open.png"));
        // A fixed width sets minimum and maximum together, so the splitter handle can't drag the
        // folded strip wider.
        guideArea->setFixedWidth(24);
    } else {
        guideArea->setFixedWidth(182);
        tree->show();
        // removeItem does not delete the spacer, it hands it back to this widget. It can therefore
        // be inserted again at the next fold, and must be freed in the destructor while the guide
        // is shown.
        guideLayout->removeItem(filler);
        guideShown = true;
        hideButton->setIcon(switchIcon(":/resource/image/darkblue/switch_close.png"));
    }
}
