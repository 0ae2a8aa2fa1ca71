#pragma once

#include "VexCommonGlobal.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QEvent;
class QKeyEvent;
class QLabel;
class QSpacerItem;
class QSplitter;
class QTableView;
class QVBoxLayout;
class QWidget;

// Small pieces shared by the order entry forms of the desks: price ticks, the stepping buttons, captioned rows,
// a unit shown inside an edit, and the focus habits of the entry edits (the first focus or click selects the
// text, the keys walk a ring of fields); the quantity and price rules the forms share, the single-account layout
// and the opening and closing of their confirmations.
namespace vexentry {

// The largest total quantity an entry form takes.
constexpr qint64 maxOrderQty = 100000000000LL;

// The price one tick above `price`, a tick being one unit of the last of `decimals` places.
VEXCOMMON_EXPORT double priceTickUp(double price, int decimals);
// The price one tick below `price`; below half a tick counts as 0, so that rounding never leaves -0.00 or a
// remainder in the edit.
VEXCOMMON_EXPORT double priceTickDown(double price, int decimals);

// The security a page holds is the one its code edit names: a page whose edit shows another code (one the
// look-up does not know, or a code half typed over) sends nothing and says wrongCodeMessage().
// Whether the edit shows a code, and not the one of `securityId` ("600036.101"): the page refuses to order.
VEXCOMMON_EXPORT bool namesOtherSecurity(const QString &typed, const QString &securityId);
// Whether the page holds `securityId` while its edit is empty or shows a whole code (six characters or more) that
// no market of the store knows: the page then drops the security it held.
VEXCOMMON_EXPORT bool dropsSecurity(const QString &typed, const QString &securityId);
// "请输入正确的证券代码"
VEXCOMMON_EXPORT QString wrongCodeMessage();

// A "-"/"+" button; the icon is set only where the image resource is linked into the program.
VEXCOMMON_EXPORT QToolButton *stepButton(const QString &objectName, const QString &text, const QString &icon);
// A row of `widgets` behind a caption of fixed width, as a child of `parent`.
VEXCOMMON_EXPORT QWidget *captionRow(
    QWidget *parent, const QString &objectName, QLabel *caption, const QList<QWidget *> &widgets);
// A unit text at the right end inside `edit`.
VEXCOMMON_EXPORT QLabel *addUnitLabel(QLineEdit *edit, const QString &unit);
// The "-" and "+" buttons "toolButton_<name>Down" and "toolButton_<name>Up" of a stepped edit.
VEXCOMMON_EXPORT void stepButtons(const QString &name, QToolButton *&down, QToolButton *&up);
// The four ratio radios "radioButton_available1" to "4": "全部", "1/2", "1/3", "1/4".
VEXCOMMON_EXPORT QList<QWidget *> ratioRadios();
// An exclusive group, owned by `form`, of the ratio radios found in it.
VEXCOMMON_EXPORT QButtonGroup *ratioGroup(QWidget *form);
// The validators of a total quantity edit (digits and blanks) and of a price edit before a security sets its own,
// owned by `owner`.
VEXCOMMON_EXPORT void setEntryValidators(QLineEdit *qtyEdit, QLineEdit *priceEdit, QObject *owner);

// The frame of a single-trade form: the form's "verticalLayout_6" holds a vertical "splitter"; its first pane
// "widget_tradeTop" holds the left column "frame_topLeft" (275 wide), laid out top to bottom.
struct EntryFrame
{
    QVBoxLayout *layout = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *top = nullptr;
    QHBoxLayout *topLayout = nullptr;
    QWidget *left = nullptr;
    QVBoxLayout *leftLayout = nullptr;
};
VEXCOMMON_EXPORT EntryFrame buildEntryFrame(QWidget *form);
// The right column "widget_topRight" (270 wide) of `parent`: the quote box "widget_quote" over the entrust button
// "pushButton_entrust" ("下单").
VEXCOMMON_EXPORT QWidget *quoteColumn(QWidget *parent, QWidget *&quoteBox, QPushButton *&entrust);
// Puts the split table "widget_splitOrder" (552 wide, never below 150 high) into the second pane of `splitter`,
// which never collapses.
VEXCOMMON_EXPORT void addSplitTable(QSplitter *splitter, QWidget *table);

// Unchecks the checked button of an exclusive group, leaving none checked.
VEXCOMMON_EXPORT void clearExclusiveChoice(QButtonGroup *group);

// The focus and mouse part of an entry form's event filter. `edit` is the watched object where it is one of the
// form's text edits, else nullptr. The first focus on a filled edit selects its text; the first press on it is
// eaten (returns true) so that the selection stays. `lastFocused` and `lastPressed` are the form's memory of them.
VEXCOMMON_EXPORT bool selectOnFirstFocus(
    QObject *watched, QEvent *event, QLineEdit *edit, QObject *&lastFocused, QObject *&lastPressed);
// True for a key press that leaves a security code edit for the next field: Tab, Return, Enter, Up, Down.
VEXCOMMON_EXPORT bool isFieldLeavingKey(const QEvent *event);
// Moves the focus from `from` to the next (or previous) field of `ring`; false where `from` is not in it.
VEXCOMMON_EXPORT bool moveFocusInRing(const QList<QWidget *> &ring, const QObject *from, bool forward);

// Gives the keyboard focus to `edit` and selects its whole text.
VEXCOMMON_EXPORT void focusAndSelect(QLineEdit *edit);

// A quantity typed into a quantity edit: the blanks removed, read as a 64-bit integer; empty is 0, a text that is
// no such number (too many digits) is `notANumber`.
VEXCOMMON_EXPORT qint64 typedQty(QString text, qint64 notANumber);
// Caps `qty` at maxOrderQty; true when it did.
VEXCOMMON_EXPORT bool capOrderQty(qint64 &qty);
// Shows `qty` in `edit` grouped by `groupWidth` digits and in Chinese words in `words`.
VEXCOMMON_EXPORT void showQty(qint64 qty, QLineEdit *edit, QLabel *words, int groupWidth);
// The share of the available quantity the ratio radio `button` stands for ("radioButton_available1" to "4":
// all, 1/2, 1/3, 1/4).
VEXCOMMON_EXPORT double availableRatio(const QAbstractButton *button);
// A price clicked in a quote panel; below `zeroBelow` it counts as 0.
VEXCOMMON_EXPORT double clickedPrice(const QString &text, double zeroBelow);

// The price pattern, price places, trading unit and unit text of a security type (2 stock, 3 fund, 4 bond) on
// `market` ("101" Shanghai trades bonds by the lot).
struct SecurityUnits
{
    bool applies = false; // false for other types: the form keeps what it has
    QString pricePattern;
    int decimals = 3;
    int tradeUnit = 100;
    QString unitText;
};
VEXCOMMON_EXPORT SecurityUnits unitsFor(int securityType, const QString &market);
// The pattern of a price edit with `decimals` places (2, else 3).
VEXCOMMON_EXPORT QString pricePattern(int decimals);
// Replaces the validator of `edit` by one of `pattern`, owned by `owner`.
VEXCOMMON_EXPORT void replaceValidator(QLineEdit *edit, const QString &pattern, QObject *owner);
// Where `units` apply: `priceEdit` takes their pattern (validator owned by `owner`), `decimals` and `tradeUnit`
// their values, every one of `unitLabels` their unit text.
VEXCOMMON_EXPORT void applyUnits(const SecurityUnits &units, QLineEdit *priceEdit, QObject *owner, int &decimals,
    int &tradeUnit, const QList<QLabel *> &unitLabels);
// The order amount: repo x100, Shanghai bonds x10 per unit of price, everything else quantity x price.
VEXCOMMON_EXPORT double estimateAmount(bool repo, qint64 allocated, double price, int securityType, int marketCode);

// The split between the entry half and the split table for the screen's available height (0 or less: unknown);
// a short screen never collapses the table below 150.
VEXCOMMON_EXPORT QList<int> entrySplitterSizes(int availableHeight);
// Sets `splitter` to the sizes for the primary screen.
VEXCOMMON_EXPORT void applyEntrySplitterSizes(QSplitter *splitter);

// The controls of a single-trade form whose clicks and edits reach its slots of the same names in every desk.
struct EntryControls
{
    QButtonGroup *ratios = nullptr;
    QPushButton *refresh = nullptr;
    QToolButton *priceUp = nullptr;
    QToolButton *priceDown = nullptr;
    QToolButton *qtyUp = nullptr;
    QToolButton *qtyDown = nullptr;
    QLineEdit *priceEdit = nullptr;
    QLineEdit *qtyEdit = nullptr;
    QComboBox *fundAccounts = nullptr;
};

template <class Form> void connectEntryControls(Form *form, const EntryControls &c)
{
    QObject::connect(c.ratios, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), form,
        &Form::slotAvailableRadioClicked);
    QObject::connect(c.refresh, &QPushButton::clicked, form, &Form::slotRefreshMaxOrderQtyBtnClicked);
    QObject::connect(c.priceUp, &QToolButton::clicked, form, &Form::slotPriceUpClicked);
    QObject::connect(c.priceDown, &QToolButton::clicked, form, &Form::slotPriceDownClicked);
    QObject::connect(c.qtyUp, &QToolButton::clicked, form, &Form::slotQtyUpClicked);
    QObject::connect(c.qtyDown, &QToolButton::clicked, form, &Form::slotQtyDownClicked);
    QObject::connect(c.priceEdit, &QLineEdit::editingFinished, form, &Form::slotPriceLineEditFinished);
    QObject::connect(c.priceEdit, &QLineEdit::textEdited, form, &Form::slotPriceLineEdit);
    QObject::connect(c.qtyEdit, &QLineEdit::textEdited, form, &Form::slotQtyLineEditTextChanged);
    QObject::connect(c.fundAccounts, QOverload<int>::of(&QComboBox::currentIndexChanged), form,
        &Form::slotFundAccountComboBoxChanged);
}

// True where the setting `key` asks for single-account mode (a non-zero number).
VEXCOMMON_EXPORT bool singleModeSetting(const QString &key);

// The common end of a single-trade form's construction: the splitter sized for the screen, `form` filtering the
// price and quantity edits and the entrust button, the entry validators, and single-account mode where the
// setting `singleModeKey` asks for it.
template <class Form>
void finishEntryForm(
    Form *form, QSplitter *splitter, const EntryControls &c, QPushButton *entrust, const QString &singleModeKey)
{
    applyEntrySplitterSizes(splitter);
    c.priceEdit->installEventFilter(form);
    c.qtyEdit->installEventFilter(form);
    entrust->installEventFilter(form);
    setEntryValidators(c.qtyEdit, c.priceEdit, form);
    if (singleModeSetting(singleModeKey))
        form->slotSingleModeStateChanged(1);
}

// A total quantity one trading unit up or down from the "+" or "-" button, never below 0.
VEXCOMMON_EXPORT qint64 steppedQty(qint64 qty, int unit, bool up);

// Single-account mode of an entry form: the account row shown and the split table hidden, with a spacer taking
// the table's room at `index` of the form's layout; or the table shown again. Owns the spacer.
class VEXCOMMON_EXPORT SingleModeSpacer
{
public:
    SingleModeSpacer();
    ~SingleModeSpacer();
    SingleModeSpacer(const SingleModeSpacer &) = delete;
    SingleModeSpacer &operator=(const SingleModeSpacer &) = delete;

    void setLayout(QVBoxLayout *layout, int index);
    void apply(bool single, QWidget *splitTable, QWidget *accountRow);
    bool inLayout() const { return m_inLayout; }

private:
    QVBoxLayout *m_layout = nullptr;
    int m_index = 1;
    QSpacerItem *m_spacer = nullptr;
    bool m_inLayout = false;
};

// Opens `dialog` as the form's one confirmation in `slot`; its orderClose() reaches `onClosed` queued, because the
// dialog emits it from inside its own handlers, which must return before the dialog is released.
template <class Dialog, class Owner>
void openConfirmation(QPointer<Dialog> &slot, Dialog *dialog, Owner *owner, void (Owner::*onClosed)())
{
    slot = dialog;
    QObject::connect(dialog, &Dialog::orderClose, owner, onClosed, Qt::QueuedConnection);
    dialog->show();
}

enum class Confirmation { None, Cancelled, Committed };

// Closes and releases the confirmation in `slot` (left empty) and says whether its records were sent.
template <class Dialog> Confirmation closeConfirmation(QPointer<Dialog> &slot)
{
    Dialog *dialog = slot;
    if (!dialog)
        return Confirmation::None;
    const bool committed = dialog->isCommitted();
    slot = nullptr;
    dialog->close();
    dialog->deleteLater();
    return committed ? Confirmation::Committed : Confirmation::Cancelled;
}

// Closes the algo confirmation in `slot`: committed, `onCommitted()` runs; cancelled, `onCancelled(orderNos)`
// drops its tasks, which were never sent (tasks confirmed before still wait for their results). `orderNos`, the
// task numbers of this confirmation, is emptied.
template <class Dialog, class Committed, class Cancelled>
void closeAlgoConfirmation(QPointer<Dialog> &slot, QStringList &orderNos, Committed onCommitted, Cancelled onCancelled)
{
    const Confirmation closed = closeConfirmation(slot);
    if (closed == Confirmation::None)
        return;
    if (closed == Confirmation::Committed)
        onCommitted();
    else
        onCancelled(orderNos);
    orderNos.clear();
}

// Tells the user that an algo instance was not created: the fund account and the server's message of the
// result `data`, under `title`.
VEXCOMMON_EXPORT void showAlgoInstanceFailure(QWidget *parent, const QString &title, const QVariantMap &data);

// Sides shown in the buy colours in a confirmation: buy, margin buy, buy to repay securities.
VEXCOMMON_EXPORT bool isBuyLike(int side);
// The colours of a confirmation table's cell for the Qt::BackgroundRole and Qt::ForegroundRole: the side (column
// 5) red for `buyLike` sides, green for the others; the fund account (column 1) in its own colour. Other roles:
// an empty QVariant.
VEXCOMMON_EXPORT QVariant confirmCellColor(int role, int column, bool buyLike);
// The table of a confirmation: font, rows of 35 pixels, no editing, no selection, no focus.
VEXCOMMON_EXPORT void styleConfirmTable(QTableView *table);
// The button bar below a confirmation's table: free space, then commit "确定" ("btnCommon1") and cancel "取消"
// ("btnCommon"), neither of them a default button.
VEXCOMMON_EXPORT QWidget *confirmButtonBar(const QString &objectName, QPushButton *&commit, QPushButton *&cancel);

// The keys of a confirmation dialog: Escape calls `close`; Return or Enter on the focused, enabled `commit` button
// calls `commitAction`.
VEXCOMMON_EXPORT void confirmationKey(QKeyEvent *event, const QPushButton *commit, const std::function<void()> &close,
    const std::function<void()> &commitAction);

} // namespace vexentry
