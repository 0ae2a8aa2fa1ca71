#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class EntrustWidget;
class MultiMarketShowWidget;
class QHBoxLayout;
class QSpacerItem;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// The desk's widgets: a guide tree on the left, the chosen page on the right.
struct QuickorderForm
{
    QHBoxLayout *horizontalLayout = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *widgetLeft = nullptr;
    QVBoxLayout *verticalLayout_left = nullptr;
    QWidget *widgetGuideTitle = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QToolButton *toolButtonGuideTitle = nullptr;
    QTreeWidget *treeWidgetGuide = nullptr;
    QStackedWidget *stackedWidgetRight = nullptr;

    void setupUi(QWidget *desk);
};

// The desk inside the module page: the order panel and the quote page, each built the first time it is chosen.
class QuickorderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QuickorderWidget(QWidget *parent = nullptr);
    ~QuickorderWidget() override;

    // The width taken for the guide on a screen this wide (0 or less: unknown).
    static int guideWidthFor(int screenWidth, int screenHeight);

    EntrustWidget *entrustWidget() const { return entrustPage; }
    MultiMarketShowWidget *quoteWidget() const { return quotePage; }
    const QuickorderForm &form() const { return *ui; }

public slots:
    void on_toolButtonGuideTitle_clicked(bool checked);
    void slotItemClicked(QTreeWidgetItem *item, int column);

private:
    QuickorderForm *ui = nullptr;
    EntrustWidget *entrustPage = nullptr;
    MultiMarketShowWidget *quotePage = nullptr;
    int guideWidth = 182;
    QSpacerItem *guideSpacer = nullptr;
    QList<QString> guideTitles;
};
