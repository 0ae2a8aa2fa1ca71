#include "NewShareDriver.h"

#include <VexBizLogic.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The quantity column of the new stock table.
constexpr int kQuantityColumn = 5;

QWidget *openBox(const QString &title)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QLatin1String("HVMessageBox"))
        return nullptr;
    auto *shown = modal->findChild<QLabel *>(QStringLiteral("titleLable"));
    return shown && shown->text() == title ? modal : nullptr;
}

QString boxText(QWidget *box)
{
    auto *text = box->findChild<QLabel *>(QStringLiteral("contentLabel"));
    return text ? text->text() : QString();
}

} // namespace

std::optional<NewShareDriver::Plan> NewShareDriver::planFrom(const QStringList &arguments)
{
    if (!arguments.contains(QStringLiteral("--subscribe-while-down")))
        return std::nullopt;
    return Plan {};
}

NewShareDriver::NewShareDriver(QWidget *window, Report report, QObject *parent)
    : QObject(parent)
    , window(window)
    , report(std::move(report))
{
}

void NewShareDriver::start(int poll, int wait, int linkWait)
{
    pollMs = poll;
    waitMs = wait;
    linkWaitMs = linkWait;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &NewShareDriver::step);
    timer->start(pollMs);
}

QAbstractItemModel *NewShareDriver::offers() const
{
    auto *table = page ? page->findChild<QAbstractItemView *>(QStringLiteral("tableView_stock")) : nullptr;
    return table ? table->model() : nullptr;
}

void NewShareDriver::fail(const char *milestone)
{
    report(milestone, QString());
    finish();
}

void NewShareDriver::finish()
{
    if (stage == Stage::Done)
        return;
    stage = Stage::Done;
    emit settled();
}

void NewShareDriver::step()
{
    if (stage == Stage::Done || !window)
        return;
    waited += pollMs;
    switch (stage) {
    case Stage::FindDesk: {
        auto *desk = window->findChild<QWidget *>(QStringLiteral("MulAccountTransWidget"));
        auto *guide = desk ? desk->findChild<QTreeWidget *>(QStringLiteral("treeWidget_trade")) : nullptr;
        const QList<QTreeWidgetItem *> items = guide
            ? guide->findItems(QStringLiteral("新股申购"), Qt::MatchExactly | Qt::MatchRecursive)
            : QList<QTreeWidgetItem *>();
        if (!desk || !desk->isVisible() || items.isEmpty()) {
            if (waited > waitMs)
                fail("newshare-desk-not-found");
            return;
        }
        guide->setCurrentItem(items.first());
        emit guide->itemClicked(items.first(), 0);
        page = desk->findChild<QWidget *>(QStringLiteral("NewStock"));
        if (!page) {
            if (waited > waitMs)
                fail("newshare-desk-not-found");
            return;
        }
        waited = 0;
        stage = Stage::WaitOffer;
        return;
    }
    case Stage::WaitOffer: {
        QAbstractItemModel *model = offers();
        bool withQuantity = false;
        for (int row = 0; model && row < model->rowCount(); ++row)
            withQuantity = withQuantity || model->index(row, kQuantityColumn).data().toInt() > 0;
        if (!withQuantity) {
            if (waited > waitMs)
                fail("newshare-no-offer");
            return;
        }
        report("newshare-offered", QString::number(model->rowCount()));
        waited = 0;
        stage = Stage::WaitLinkDown;
        return;
    }
    case Stage::WaitLinkDown: {
        if (VexBizLogic::GetInstance()->GetConnectStatus()) {
            if (waited > linkWaitMs)
                fail("newshare-link-stayed-up");
            return;
        }
        report("newshare-link-down", QString());
        waited = 0;
        stage = Stage::WaitQuestion;
        // The click opens the page's question, which waits in an event loop of its own: not from inside this step.
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (button->text() == QStringLiteral("申购")) {
                QTimer::singleShot(0, button, &QPushButton::click);
                return;
            }
        }
        fail("newshare-not-confirmed");
        return;
    }
    case Stage::WaitQuestion: {
        QWidget *question = openBox(QStringLiteral("提示"));
        if (!question) {
            if (waited > waitMs)
                fail("newshare-not-confirmed");
            return;
        }
        auto *yes = question->findChild<QPushButton *>(QStringLiteral("btnLeft"));
        if (boxText(question) != QStringLiteral("是否确认申购？") || !yes) {
            fail("newshare-not-confirmed");
            return;
        }
        sinceConfirmed.start();
        waited = 0;
        stage = Stage::WaitSummary;
        QTimer::singleShot(0, yes, &QPushButton::click);
        return;
    }
    case Stage::WaitSummary: {
        QWidget *summary = openBox(QStringLiteral("申购结果"));
        if (!summary) {
            // The page's own wait for answers is longer than ours: a summary that only came from it is late.
            if (waited > waitMs)
                fail("newshare-no-summary");
            return;
        }
        report("newshare-summary",
            QString::number(sinceConfirmed.elapsed()) + QLatin1Char(' ')
                + boxText(summary).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        finish();
        return;
    }
    case Stage::Done:
        return;
    }
}
