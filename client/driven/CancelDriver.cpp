/*
 * Cancels one order on the order page through a stage machine: a timer calls step(), and a poll
 * handles at most one stage. Control runs from finding the page and a cancellable order, through
 * ticking and pressing, to waiting for the answers and for their toasts. The answers come in
 * between polls through the page's toastShown signal, and onToast() collects them in the list that
 * both waiting stages read. The entrust number ties the stages together, since the row is looked
 * up by it again for each tick. The waited time is shared too: the stages up to the press draw on
 * one count, and it starts again for the answers and for the toasts.
 */
#include "CancelDriver.h"

#include "DeskAutomation.h"
#include "RunOutcome.h"

#include <VexBizLogic.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QtMath>

namespace {

// Columns of the order page: the row's check value, its status and its entrust number.
constexpr int kCheckColumn = 0;
constexpr int kEntrustNoColumn = 16;
// Running out of this time is no failure: the driver stops without a further milestone, and an
// answer whose toast was not seen simply has no cancel-toast line.
constexpr int kToastWaitMs = 5000;

bool shownOnScreen(QWidget *widget)
{
    return widget != nullptr && widget->isVisible();
}

// Works on a copy, because QString::replace changes the string it is called on.
QString oneLine(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral(" / "));
}

} // namespace

std::optional<CancelDriver::Mode> CancelDriver::planFrom(const QStringList &arguments, QString *error)
{
    bool present = false;
    // An option given last without a value counts as present with an empty text, so it ends in the
    // error below.
    const QString mode = DeskAutomation::optionValue(arguments, QStringLiteral("--cancel-orders"), &present);
    if (!present)
        return std::nullopt;
    if (mode == QLatin1String("twice"))
        return Mode::Twice;
    if (mode == QLatin1String("while-down"))
        return Mode::WhileDown;
    if (error)
        *error = QStringLiteral("--cancel-orders takes twice or while-down, not \"%1\"").arg(mode);
    return std::nullopt;
}

bool CancelDriver::toastReadable(QWidget *toast)
{
    auto *content = toast ? toast->findChild<QTextBrowser *>(QStringLiteral("labelContent")) : nullptr;
    if (content == nullptr || !content->isVisible())
        return false;
    // Rounded up, so that a text of 80.2 pixels counts as 81 and does not pass as fitting a box of
    // 80.
    const int textHeight = qCeil(content->document()->size().height());
    const int boxHeight = content->viewport()->height();
    if (textHeight <= boxHeight)
        return true;
    // Longer than its box: readable only through a scroll bar the trader can see and that reaches the end.
    const QScrollBar *bar = content->verticalScrollBar();
    // At its maximum the bar shows the pixels from maximum to maximum plus box height. A text of
    // 200 in a box of 80 therefore needs a maximum of at least 120.
    return bar->isVisible() && bar->isEnabled() && bar->maximum() + boxHeight >= textHeight;
}

CancelDriver::CancelDriver(QWidget *window, Mode mode, Report report, QObject *parent)
    : QObject(parent)
    , window(window)
    , mode(mode)
    , report(std::move(report))
    , timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &CancelDriver::step);
}

void CancelDriver::start(int pollMs, int longestWaitMs)
{
    waitMs = longestWaitMs;
    timer->start(pollMs);
}

void CancelDriver::fail(const char *milestone, const QString &detail)
{
    RunOutcome::report(report, milestone, detail);
    stage = Stage::Done;
    timer->stop();
}

QAbstractItemModel *CancelDriver::orderModel() const
{
    auto *table = page ? page->findChild<QTableView *>(QStringLiteral("tableViewTransation")) : nullptr;
    return table ? table->model() : nullptr;
}

// Returns -1 when the order is not listed or the page has no table. A row number is not kept
// between polls, since the table may change in the meantime.
int CancelDriver::rowOf(const QString &number) const
{
    QAbstractItemModel *model = orderModel();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (model->index(row, kEntrustNoColumn).data().toString() == number)
            return row;
    }
    return -1;
}

void CancelDriver::step()
{
    // Counts polls times the interval, not clock time: at 100 ms a limit of 40000 is reached on
    // the 400th poll.
    waited += timer->interval();
    if (!window) {
        fail("cancel-page-not-found");
        return;
    }
    switch (stage) {
    case Stage::FindPage: {
        // The desk's 委托 tab, opened as a trader opens it; the page behind it is the order page.
        for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
            if (!shownOnScreen(tabs))
                continue;
            for (int index = 0; index < tabs->count(); ++index) {
                if (tabs->tabText(index) == QStringLiteral("委托") && tabs->currentIndex() != index)
                    tabs->setCurrentIndex(index);
            }
        }
        for (QWidget *candidate : window->findChildren<QWidget *>()) {
            // Matched by class name through the meta-object, so the page's header is not needed
            // here. A page behind another tab is not visible and is passed over.
            if (candidate->inherits("EntrustDetailWidget") && shownOnScreen(candidate)) {
                page = candidate;
                break;
            }
        }
        if (!page) {
            if (waited >= waitMs)
                fail("cancel-page-not-found");
            return;
        }
        // Connected by name because the page is held as a plain QWidget. It has to happen before
        // the first press, or an early answer would be missed.
        connect(page, SIGNAL(toastShown(QString, QString)), this, SLOT(onToast(QString, QString)));
        stage = Stage::FindOrder;
        return;
    }
    case Stage::FindOrder: {
        // The first order the page offers to cancel: a row with an empty check box.
        QAbstractItemModel *model = orderModel();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            // An empty box holds 0 under Qt::UserRole; pick() writes 2 to the same place.
            if (model->index(row, kCheckColumn).data(Qt::UserRole).toInt() == 0) {
                entrustNo = model->index(row, kEntrustNoColumn).data().toString();
                break;
            }
        }
        if (entrustNo.isEmpty()) {
            if (waited >= waitMs)
                fail("cancel-no-order");
            return;
        }
        report("cancel-ready", entrustNo);
        stage = mode == Mode::WhileDown ? Stage::WaitLinkDown : Stage::Pick;
        return;
    }
    // This stage has no time limit of its own; it lasts until the connection status turns false.
    case Stage::WaitLinkDown:
        if (VexBizLogic::GetInstance()->GetConnectStatus())
            return;
        report("cancel-link-down", QString());
        stage = Stage::Pick;
        return;
    case Stage::Pick:
        if (!pick()) {
            if (waited >= waitMs)
                fail("cancel-no-order", entrustNo);
            return;
        }
        // The button is left to the next poll, so the event loop runs in between and the page can
        // react to the tick.
        stage = Stage::Press;
        return;
    case Stage::Press: {
        // The page enables 撤销 once it has taken the tick.
        auto *button = page ? page->findChild<QPushButton *>(QStringLiteral("btnCommon1")) : nullptr;
        if (button == nullptr || !button->isEnabled()) {
            if (waited >= waitMs)
                fail("cancel-no-order", entrustNo);
            return;
        }
        press();
        // The second round follows in the same poll, without waiting for the first answer. pick()
        // looks the row up again and sets the tick anew.
        if (mode == Mode::Twice && pick())
            press();
        waited = 0;
        stage = Stage::WaitAnswers;
        return;
    }
    case Stage::WaitAnswers:
        // Answers are counted by distinct first line, so two toasts with the same first line count
        // as one.
        if (answers.size() >= (mode == Mode::Twice ? 2 : 1)) {
            waited = 0;
            stage = Stage::WaitToasts;
        } else if (waited >= waitMs) {
            fail("cancel-no-answer", answers.join(QStringLiteral(" / ")));
        }
        return;
    case Stage::WaitToasts:
        lookForToasts();
        // Compared with the current number of answers, as another one may still arrive during this
        // stage.
        if (toastsSeen.size() >= answers.size() || waited >= kToastWaitMs) {
            stage = Stage::Done;
            timer->stop();
        }
        return;
    case Stage::Done:
        return;
    }
}

// A tick in the row's check box, as the page's delegate puts it there on a click.
bool CancelDriver::pick()
{
    QAbstractItemModel *model = orderModel();
    const int row = rowOf(entrustNo);
    // The row is checked before the write, and the model's own verdict on setData decides whether
    // the tick counts.
    return model != nullptr && row >= 0 && model->setData(model->index(row, kCheckColumn), 2, Qt::UserRole);
}

void CancelDriver::press()
{
    auto *button = page->findChild<QPushButton *>(QStringLiteral("btnCommon1"));
    // Reported before the click, so that this milestone precedes an answer the click brings at
    // once.
    report("cancel-pressed", entrustNo);
    button->click();
}

void CancelDriver::onToast(const QString &title, const QString &content)
{
    // The first line identifies an answer here and in lookForToasts(), so a toast shown again with
    // more lines below it is not taken as new.
    const QString top = content.section(QLatin1Char('\n'), 0, 0);
    // Only answers: the progress lines of a cancel begin with 发送.
    if (title != QStringLiteral("撤单！") || !top.startsWith(QStringLiteral("账号")) || answers.contains(top))
        return;
    answers << top;
    report("cancel-answer", top);
}

// The toasts on the screen that carry an answer, each reported once.
void CancelDriver::lookForToasts()
{
    // Searched among the application's top-level windows, not below the order page.
    for (QWidget *toast : QApplication::topLevelWidgets()) {
        if (!toast->inherits("HVToolTips") || !toast->isVisible())
            continue;
        auto *content = toast->findChild<QTextBrowser *>(QStringLiteral("labelContent"));
        const QString text = content ? content->toPlainText() : QString();
        const QString top = text.section(QLatin1Char('\n'), 0, 0);
        // A toast without the content field yields an empty line, which is never among the
        // answers, as each of them begins with 账号.
        if (!answers.contains(top) || toastsSeen.contains(top))
            continue;
        toastsSeen << top;
        report("cancel-toast",
            QStringLiteral("%1 %2").arg(
                toastReadable(toast) ? QStringLiteral("readable") : QStringLiteral("cut"), oneLine(text)));
    }
}
