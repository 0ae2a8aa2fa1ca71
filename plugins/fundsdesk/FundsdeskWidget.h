#pragma once

#include <QStringList>
#include <QWidget>

class BankTransferWidget;
class FundTransfer;
class QSpacerItem;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// The body of the desk page: a guide tree on the left ("银证转账", "资金划拨") and a stack of pages on the right.
// Each page is created the first time its entry is clicked and lives as long as the desk.
class FundsdeskWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FundsdeskWidget(QWidget *parent = nullptr);
    ~FundsdeskWidget() override;

    BankTransferWidget *bankTransferPage() const { return bankPage; }
    FundTransfer *allocationPage() const { return allocationPage_; }
    int guideWidth() const { return guideWidth_; }

    // The guide width for a primary screen of this size: 142 below 1600 pixels, else 182.
    static int guideWidthFor(const QSize &screen);

public slots:
    void slotItemChanged(QTreeWidgetItem *item, int column);
    void slotHideLeftGuide();

private:
    BankTransferWidget *bankPage = nullptr;
    FundTransfer *allocationPage_ = nullptr;
    QStringList guideTexts;
    bool guideShown = true;
    QSpacerItem *filler = nullptr;
    int guideWidth_ = 182;

    QSplitter *splitter = nullptr;
    QWidget *guideArea = nullptr;
    QVBoxLayout *guideLayout = nullptr;
    QWidget *guideTitle = nullptr;
    QToolButton *hideButton = nullptr;
    QTreeWidget *tree = nullptr;
    QStackedWidget *stack = nullptr;
};
