/*
 * Drives a settings page made of a scrollable form, hot-key bindings and a table of default
 * quantities per security, buys on the left and sells on the right. The maps hotKeyToAction and
 * actionToHotKey hold the bindings in both directions and are changed together. A code cell shows
 * a display text, while cellCodes remembers the security chosen there, and the cell counts on
 * saving when the two still agree. The table has to be handed over through setTableWidgets, which
 * finishForm does, before initSettingTable builds and fills the rows. After that fillSettingTable
 * reloads the stored items, and settingTableValue returns the string to store without writing it.
 */
#include "T0SettingPage.h"

#include "HotKeyIndex.h"

#include <ClientConfig.h>
#include <HVToolTips.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The warning in onAddSettingRow spells out 100 as text, so change both together.
const int kMaxRows = 100;
// Each half of a row is code, label, quantity, so the quantity sits two columns after its code: 0
// and 2 for buys, 4 and 6 for sells, with column 3 as a gap. Other methods use these numbers
// literally, so moving a column means changing them too.
const int kBuyColumn = 0;
const int kSellColumn = 4;

// Builds the key of cellCodes, for example "3:4" for the sell code in row 3. isDuplicateCode takes
// the column back out after the colon. Rows are only appended here, so a key keeps pointing at its
// cell.
QString cellKeyOf(int row, int column)
{
    return QStringLiteral("%1:%2").arg(row).arg(column);
}

} // namespace

T0SettingPage::T0SettingPage(const TableParams &tableParams, QWidget *parent)
    : QWidget(parent)
    , params(tableParams)
{
}

// Splits the stored string into items of cell key, security, quantity and side.
// "0:0yxtSyxt500yxtb__" gives one buy of S with 500; the empty part after the last "__" has a
// single field and is dropped, as is a part with an unknown side. An empty string therefore gives
// an empty list.
QList<T0SettingPage::Item> T0SettingPage::parseItems(const QString &value)
{
    QList<Item> items;
    const QStringList parts = value.split(QStringLiteral("__"), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        const QStringList fields = part.split(QStringLiteral("yxt"), Qt::KeepEmptyParts);
        if (fields.size() != 4 || (fields.at(3) != QLatin1String("b") && fields.at(3) != QLatin1String("s")))
            continue;
        items << Item { fields.at(0), fields.at(1), fields.at(2), fields.at(3) == QLatin1String("b") };
    }
    return items;
}

// This text doubles as the test of whether a cell still shows its recorded security, so it must
// come out the same for the same security. The struct starts zeroed, so a lookup that leaves it
// untouched gives "-0".
QString T0SettingPage::displayText(const QString &security)
{
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(security, info);
    return QStringLiteral("%1-%2").arg(QString::fromUtf8(info.StockName)).arg(int(info.MarketCode));
}

QString T0SettingPage::hotKeyText(int index) const
{
    return HotKeyIndex::text(index);
}

// The caller adds its own rows to the returned column and then passes the form to finishForm,
// which puts the scroll area into the outer layout. A name already set on the page is kept.
T0SettingPage::Form T0SettingPage::beginForm(const QString &name, const QSize &size)
{
    if (objectName().isEmpty())
        setObjectName(name);
    resize(size);
    Form form;
    form.outer = new QVBoxLayout(this);
    form.area = new QScrollArea(this);
    form.area->setObjectName(QStringLiteral("scrollArea"));
    form.area->setWidgetResizable(true);
    form.area->setFrameShape(QFrame::NoFrame);
    form.content = new QWidget(form.area);
    form.content->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    form.area->setWidget(form.content);
    form.column = new QVBoxLayout(form.content);
    form.column->setSpacing(12);
    return form;
}

QPair<QPushButton *, QPushButton *> T0SettingPage::finishForm(const Form &form, QLabel *tableTitle)
{
    form.column->addWidget(tableTitle);
    auto *tableWidget = new QTableWidget(form.content);
    form.column->addWidget(tableWidget);
    auto *addRow = new QHBoxLayout;
    addRow->addStretch();
    auto *add = new QPushButton(tr("新增"), form.content);
    add->setObjectName(QStringLiteral("pushButton_addNewRow"));
    add->setFixedSize(70, 26);
    addRow->addWidget(add);
    form.column->addLayout(addRow);
    form.column->addStretch();
    // The scroll area goes into the outer layout before the button row, which stays outside it, so
    // restore and save remain visible while the content scrolls.
    form.outer->addWidget(form.area);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *restore = new QPushButton(tr("恢复默认"), this);
    restore->setObjectName(QStringLiteral("pushButton_restore"));
    restore->setFixedSize(70, 26);
    auto *save = new QPushButton(tr("保存"), this);
    save->setObjectName(QStringLiteral("btnCommon1"));
    save->setFixedSize(58, 26);
    buttons->addWidget(restore);
    buttons->addWidget(save);
    form.outer->addLayout(buttons);
    setTableWidgets(tableWidget, add, form.area);
    // The order matters to the caller: restore first, save second.
    return { restore, save };
}

void T0SettingPage::setTableWidgets(QTableWidget *tableWidget, QPushButton *button, QScrollArea *area)
{
    table = tableWidget;
    addButton = button;
    scrollArea = area;
    // One validator serves the quantity cells of all rows. The pattern wants a non-zero digit
    // followed by at least one more, so 10 is the smallest complete entry.
    quantityValidator = new QRegExpValidator(QRegExp(QStringLiteral("[1-9][0-9]+$")), this);
}

void T0SettingPage::toast(const QString &title, const QString &content)
{
    HVToolTips::popup1(this, params.moduleName, title, content);
}

// Not a silent query: it shows the warning itself when the key is bound, including when the asking
// action holds it.
bool T0SettingPage::isHotKeyTaken(int index)
{
    if (!hotKeyToAction.contains(index))
        return false;
    toast(QStringLiteral("警告"), QStringLiteral("该快捷键已被占用"));
    return true;
}

void T0SettingPage::releaseHotKey(int action)
{
    if (!actionToHotKey.contains(action))
        return;
    // take() removes the action's entry and yields its key, so the opposite entry goes in the same
    // step and the maps stay in line.
    hotKeyToAction.remove(actionToHotKey.take(action));
}

void T0SettingPage::assignHotKey(int index)
{
    if (isHotKeyTaken(index))
        return;
    if (m_focusedAction < 0)
        return;
    // The action's former key has to be freed first; otherwise hotKeyToAction would keep it and
    // report it as taken for other actions.
    releaseHotKey(m_focusedAction);
    hotKeyToAction.insert(index, m_focusedAction);
    actionToHotKey.insert(m_focusedAction, index);
    for (const Action &action : qAsConst(actions)) {
        if (action.id == m_focusedAction)
            action.edit->setText(hotKeyText(index));
    }
}

// Replaces the bindings with stored ones. An action missing from the map reads as 0, which means
// unbound. If actions 1 and 2 both stored 7, and 2 comes later in the list, 2 keeps the key and 1
// ends up unbound.
void T0SettingPage::bindStored(const QMap<int, int> &storedByAction)
{
    hotKeyToAction.clear();
    actionToHotKey.clear();
    for (const Action &action : qAsConst(actions)) {
        const int index = storedByAction.value(action.id);
        if (index != 0)
            hotKeyToAction.insert(index, action.id);
    }
    // Built from the finished key map rather than from the stored values, so an action that lost
    // its key to a later one gets no entry here.
    for (auto it = hotKeyToAction.cbegin(); it != hotKeyToAction.cend(); ++it)
        actionToHotKey.insert(it.value(), it.key());
    // An unbound action shows no key: a text left from earlier would promise a binding that is not there.
    for (const Action &action : qAsConst(actions)) {
        if (!actionToHotKey.contains(action.id))
            action.edit->clear();
    }
    showHotKeyTexts();
}

// Relies on the default keys differing between actions, because hotKeyToAction can hold one action
// per key. Each action receives a binding, so no edit needs clearing first.
void T0SettingPage::restoreDefaultBindings()
{
    actionToHotKey.clear();
    hotKeyToAction.clear();
    for (const Action &action : qAsConst(actions))
        actionToHotKey.insert(action.id, action.defaultIndex);
    for (auto it = actionToHotKey.cbegin(); it != actionToHotKey.cend(); ++it)
        hotKeyToAction.insert(it.value(), it.key());
    showHotKeyTexts();
}

void T0SettingPage::showHotKeyTexts()
{
    for (auto it = hotKeyToAction.cbegin(); it != hotKeyToAction.cend(); ++it) {
        for (const Action &action : qAsConst(actions)) {
            if (action.id == it.value())
                action.edit->setText(hotKeyText(it.key()));
        }
    }
}

// Returns -1 when the object is not one of the hot-key edits; assignHotKey treats a negative
// action as none.
int T0SettingPage::actionOfEdit(QObject *edit) const
{
    for (const Action &action : actions) {
        if (action.edit == edit)
            return action.id;
    }
    return -1;
}

int T0SettingPage::actionWithFocus() const
{
    for (const Action &action : actions) {
        if (action.edit->hasFocus())
            return action.id;
    }
    return -1;
}

// Gives null for a cell without a line edit, such as the label columns, so callers test the
// result.
QLineEdit *T0SettingPage::cellEdit(int row, int column) const
{
    return qobject_cast<QLineEdit *>(table->cellWidget(row, column));
}

// Meant to run once per page, since another call would connect the add button again and one click
// would then add two rows. Later reloads go through fillSettingTable.
void T0SettingPage::initSettingTable()
{
    cellCodes.clear();
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    const QList<Item> items = parseItems(settings.value(params.settingsKey).toString());
    int buys = 0;
    int sells = 0;
    for (const Item &item : items)
        (item.buy ? buys : sells)++;

    table->setObjectName(QStringLiteral("tableWidget_PriceSetting"));
    table->setShowGrid(false);
    table->setColumnCount(7);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // With its own scroll bars off and its size following the contents, the table grows with its
    // rows and leaves scrolling to the surrounding area.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setColumnWidth(1, params.labelColumnWidth);
    table->setColumnWidth(5, params.labelColumnWidth);
    table->setColumnWidth(3, 20);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // Buys and sells share rows, so the longer side decides: three buys and one sell need three
    // rows. They must exist before fillSettingTable, which adds none.
    const int rows = qMax(buys, sells);
    if (rows == 0)
        table->hide();
    for (int i = 0; i < rows; ++i)
        onAddSettingRow();
    fillSettingTable();
    connect(addButton, &QPushButton::clicked, this, [this](bool) { onAddSettingRow(); });
}

void T0SettingPage::onAddSettingRow()
{
    if (table->rowCount() >= kMaxRows) {
        toast(QStringLiteral("提示"), QStringLiteral("最多设置100条!"));
        return;
    }
    const int row = table->rowCount();
    table->insertRow(row);
    // A single row is held to its own height of 30; from two rows on, Qt's largest widget size
    // lifts the limit.
    table->setMaximumHeight(table->rowCount() == 1 ? 30 : 16777215);
    table->show();
    table->setRowHeight(row, 30);

    auto fixedItem = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    table->setItem(row, 1, fixedItem(QStringLiteral(" 买入默认值 ")));
    table->setItem(row, 3, fixedItem(tr("  ")));
    table->setItem(row, 5, fixedItem(QStringLiteral(" 卖出默认值 ")));

    SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
    for (int column : { kBuyColumn, kSellColumn }) {
        auto *code = new QLineEdit(this);
        code->setMinimumSize(170, 28);
        auto *tool = new SecurityTool(this);
        // Just one of the two signals is connected, so a choice reaches onSecurityCodeChange by
        // one route.
        if (params.lookUpByEdit)
            connect(tool, &SecurityTool::securityEdited, this, &T0SettingPage::onSecurityCodeChange);
        else
            connect(tool, &SecurityTool::securityChanged, this, &T0SettingPage::onSecurityCodeChange);
        lookUp->setLineEditForSecurityCode(code, tool);
        if (code->completer() != nullptr && code->completer()->popup() != nullptr)
            code->completer()->popup()->setMaximumHeight(1567777);
        // A validator without a pattern accepts any text. Set after setLineEditForSecurityCode, it
        // replaces whatever validator that call may have put on the edit.
        code->setValidator(new QRegExpValidator(code));
        connect(code, &QLineEdit::textChanged, this, &T0SettingPage::onTextChange);
        table->setCellWidget(row, column, code);

        auto *quantity = new QLineEdit(this);
        quantity->setMaximumSize(params.quantityMaxSize);
        quantity->setValidator(quantityValidator);
        table->setCellWidget(row, column + 2, quantity);
    }

    // While loading is set the page keeps its scroll position; otherwise it moves to the bar's
    // current maximum, towards the new row at the end.
    if (!loading && scrollArea != nullptr) {
        QScrollBar *bar = scrollArea->verticalScrollBar();
        bar->hide();
        bar->setValue(bar->maximum());
        bar->show();
    }
}

// Looks at the code columns alone, so focus in a quantity cell gives null. Row and column are
// written only on a hit.
QLineEdit *T0SettingPage::focusedCodeEdit(int *row, int *column) const
{
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c : { kBuyColumn, kSellColumn }) {
            QLineEdit *edit = cellEdit(r, c);
            if (edit != nullptr && edit->hasFocus()) {
                *row = r;
                *column = c;
                return edit;
            }
        }
    }
    return nullptr;
}

// The signal carries the code but not the cell, so the focused code edit decides where it belongs;
// without one the choice is ignored.
void T0SettingPage::onSecurityCodeChange(QString code)
{
    int row = 0;
    int column = 0;
    QLineEdit *edit = focusedCodeEdit(&row, &column);
    if (edit == nullptr)
        return;
    const QString cellKey = cellKeyOf(row, column);
    if (isDuplicateCode(column, code, cellKey)) {
        // Clearing text raises textChanged, and onTextChange then drops the security recorded
        // earlier for this cell.
        edit->clear();
    } else {
        // Recorded before the text is set, so the onTextChange call raised by setText finds a
        // matching text and keeps the entry.
        cellCodes.insert(cellKey, code);
        edit->setText(displayText(code));
    }
    // The completer's popup leaves the page's look stale; one hide and show repaints it.
    hide();
    show();
}

// Compares within one column, so a security may appear once among the buys and once among the
// sells. With S in "0:0", choosing S in "2:0" is refused and in "2:4" allowed. The cell's own key
// is skipped, so choosing the same security again there passes.
bool T0SettingPage::isDuplicateCode(int column, const QString &code, const QString &cellKey)
{
    for (auto it = cellCodes.cbegin(); it != cellCodes.cend(); ++it) {
        const int colon = it.key().indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        if (it.key().mid(colon + 1).toInt() == column && it.value() == code && it.key() != cellKey) {
            toast(QStringLiteral("提示"), QStringLiteral("证券代码已存在!"));
            return true;
        }
    }
    return false;
}

// Forgets the recorded security once the user edits the text away from it, so a half-changed name
// is not stored under the old code. Changes made by code in cells without focus are ignored.
void T0SettingPage::onTextChange(QString text)
{
    int row = 0;
    int column = 0;
    if (focusedCodeEdit(&row, &column) == nullptr)
        return;
    const QString cellKey = cellKeyOf(row, column);
    if (cellCodes.contains(cellKey) && text != displayText(cellCodes.value(cellKey)))
        cellCodes.remove(cellKey);
}

// Joins the complete halves of all rows in the form parseItems reads; the result is empty if there
// are none. Row 0 with S and 500 as buy and T and 200 as sell gives
// "0:0yxtSyxt500yxtb__0:4yxtTyxt200yxts__". Buy and sell are judged separately, so an incomplete
// one does not hold back the other.
QString T0SettingPage::settingTableValue() const
{
    QString value;
    for (int row = 0; row < table->rowCount(); ++row) {
        QLineEdit *edits[4] = { cellEdit(row, 0), cellEdit(row, 2), cellEdit(row, 4), cellEdit(row, 6) };
        if (!edits[0] || !edits[1] || !edits[2] || !edits[3])
            continue;
        for (int half = 0; half < 2; ++half) {
            const int column = half == 0 ? kBuyColumn : kSellColumn;
            QLineEdit *code = edits[half * 2];
            QLineEdit *quantity = edits[half * 2 + 1];
            const QString cellKey = cellKeyOf(row, column);
            if (code->text().isEmpty() || quantity->text().isEmpty() || !cellCodes.contains(cellKey))
                continue;
            const QString security = cellCodes.value(cellKey);
            // Typed text that was never chosen from the look-up, or no longer matches the choice,
            // is left out.
            if (code->text() != displayText(security))
                continue;
            value += QStringList { cellKey, security, quantity->text(),
                half == 0 ? QStringLiteral("b") : QStringLiteral("s") }
                         .join(QStringLiteral("yxt"))
                + QStringLiteral("__");
        }
    }
    return value;
}

// Empties the cells but keeps the rows and leaves the settings file as it is.
void T0SettingPage::clearSettingTable()
{
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column : { 0, 2, 4, 6 }) {
            if (QLineEdit *edit = cellEdit(row, column))
                edit->clear();
        }
    }
    cellCodes.clear();
}

void T0SettingPage::fillSettingTable()
{
    cellCodes.clear();
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    const QList<Item> items = parseItems(settings.value(params.settingsKey).toString());
    QMap<int, Item> buys;
    QMap<int, Item> sells;
    for (const Item &item : items) {
        QMap<int, Item> &side = item.buy ? buys : sells;
        // The size before insertion serves as the next row number, so each side is packed from row
        // 0 and the stored cell key is not used. Buys saved from rows 0 and 2 come back in rows 0
        // and 1.
        side.insert(side.size(), item);
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        QLineEdit *edits[4] = { cellEdit(row, 0), cellEdit(row, 2), cellEdit(row, 4), cellEdit(row, 6) };
        if (!edits[0] || !edits[1] || !edits[2] || !edits[3])
            continue;
        // Clearing first leaves a half without a stored item empty instead of showing its earlier
        // content.
        for (QLineEdit *edit : edits)
            edit->clear();
        if (buys.contains(row)) {
            const Item &item = buys[row];
            edits[0]->setText(displayText(item.security));
            edits[1]->setText(item.quantity);
            // New keys follow the row now filled, not the stored one, so that saving and the
            // duplicate check find the security under its present cell.
            cellCodes.insert(cellKeyOf(row, kBuyColumn), item.security);
        }
        if (sells.contains(row)) {
            const Item &item = sells[row];
            edits[2]->setText(displayText(item.security));
            edits[3]->setText(item.quantity);
            cellCodes.insert(cellKeyOf(row, kSellColumn), item.security);
        }
    }
}
