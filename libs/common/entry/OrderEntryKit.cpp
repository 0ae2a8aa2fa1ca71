/*
 * Building blocks for order entry pages: price and quantity arithmetic, checks of the typed
 * security code, widget construction, focus handling, and the look and keys of the confirmation
 * table. Apart from SingleModeSpacer the helpers keep no state; what must be remembered between
 * calls belongs to the caller and is passed by reference. Some of them depend on each other
 * through names and positions: ratioRadios sets the object names that ratioGroup and
 * availableRatio look for, and addSplitTable expects the top part to be in the splitter already.
 */
#include "OrderEntryKit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <ClientConfig.h>
#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <SecurityTools.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QSettings>

#include <cmath>

namespace vexentry {

// Adds one unit of the last decimal place: 10.00 becomes 10.01 with two decimals and 10.001 with
// three. The sum is not rounded, so it may carry a binary remainder.
double priceTickUp(double price, int decimals)
{
    return price + 1.0 / std::pow(10.0, decimals);
}

double priceTickDown(double price, int decimals)
{
    const double step = 1.0 / std::pow(10.0, decimals);
    price -= step;
    // Comparing with half a step catches both negative results and the tiny remainder a
    // subtraction can leave. With two decimals 0.02 goes to 0.01, while 0.01 goes to exactly 0.
    return price < step / 2 ? 0 : price;
}

namespace {

bool typedCodeMatches(const QString &typed, const QString &securityId)
{
    // The id has the form code.market, so only the part before the dot is compared. An empty id
    // matches nothing.
    return !securityId.isEmpty() && SecurityTools::codeInEdit(typed) == securityId.section(QLatin1Char('.'), 0, 0);
}

// A whole code (six characters or more) that no market of the store knows.
bool isUnknownCode(const QString &typed)
{
    const QString code = SecurityTools::codeInEdit(typed);
    // A shorter code may still be in the middle of being typed and is not judged.
    if (code.size() < 6)
        return false;
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSMdcSecurityInfoField info {};
    // The typed text names no market, so both are tried, and a hit in either one makes the code
    // known.
    for (const char *market : { ".101", ".102" }) {
        if (store->GetSecurityInfoByID(code + QLatin1String(market), info) == 1)
            return false;
    }
    return true;
}

} // namespace

// True as soon as the text is not blank and differs from the selected security, even for a
// half-typed code; with no security selected, any text that is not blank qualifies.
bool namesOtherSecurity(const QString &typed, const QString &securityId)
{
    return !typed.trimmed().isEmpty() && !typedCodeMatches(typed, securityId);
}

bool dropsSecurity(const QString &typed, const QString &securityId)
{
    // An erased code names no security: the page's own "security missing" check then speaks at the next order.
    return !securityId.isEmpty() && !typedCodeMatches(typed, securityId)
        && (typed.trimmed().isEmpty() || isUnknownCode(typed));
}

QString wrongCodeMessage()
{
    return QStringLiteral("请输入正确的证券代码");
}

// The button is returned without a parent; placing it in a layout gives it one. The text remains
// as the label when the image cannot be loaded.
QToolButton *stepButton(const QString &objectName, const QString &text, const QString &icon)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(text);
    const QPixmap pixmap(icon);
    if (!pixmap.isNull()) // the images are compiled into the client program, not into every test
        button->setIcon(QIcon(pixmap.scaled(10, 10)));
    return button;
}

QWidget *captionRow(QWidget *parent, const QString &objectName, QLabel *caption, const QList<QWidget *> &widgets)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    // The caption may come from elsewhere, so it is moved into the row explicitly; the layout does
    // the same for the other widgets, and the row then owns them all.
    caption->setParent(box);
    caption->setFixedWidth(56);
    layout->addWidget(caption);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return box;
}

QLabel *addUnitLabel(QLineEdit *edit, const QString &unit)
{
    // The layout lies inside the line edit itself, and the stretch in front pushes the unit to the
    // right edge.
    auto *layout = new QHBoxLayout(edit);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto *label = new QLabel(unit, edit);
    label->setFixedWidth(18);
    layout->addWidget(label);
    return label;
}

void stepButtons(const QString &name, QToolButton *&down, QToolButton *&up)
{
    down = stepButton(QStringLiteral("toolButton_%1Down").arg(name), QStringLiteral("-"),
        QStringLiteral(":/resource/image/darkblue/icon-minimize.png"));
    up = stepButton(QStringLiteral("toolButton_%1Up").arg(name), QStringLiteral("+"),
        QStringLiteral(":/resource/image/darkblue/icon-plus.png"));
}

QList<QWidget *> ratioRadios()
{
    QList<QWidget *> radios;
    const QStringList texts { QStringLiteral("全部"), QStringLiteral("1/2"), QStringLiteral("1/3"),
        QStringLiteral("1/4") };
    for (int i = 0; i < texts.size(); ++i) {
        auto *radio = new QRadioButton(texts.at(i));
        // The names count from 1 in the order of the texts. ratioGroup and availableRatio find the
        // share by this number, so a change of order has to be made there as well.
        radio->setObjectName(QStringLiteral("radioButton_available%1").arg(i + 1));
        radios << radio;
    }
    return radios;
}

// The four radios must already sit somewhere below the form, because they are looked up by name
// and added without a null check.
QButtonGroup *ratioGroup(QWidget *form)
{
    auto *group = new QButtonGroup(form);
    group->setExclusive(true);
    for (int i = 1; i <= 4; ++i)
        group->addButton(form->findChild<QRadioButton *>(QStringLiteral("radioButton_available%1").arg(i)));
    return group;
}

void setEntryValidators(QLineEdit *qtyEdit, QLineEdit *priceEdit, QObject *owner)
{
    // Spaces are allowed because showQty writes the digits in groups; they count towards the limit
    // of 20 characters.
    qtyEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^(([0-9]|[ ]){0,20})$")), owner));
    // The whole part is 0 or up to 12 digits without a leading zero, followed by at most three
    // decimals: 0.125 is accepted, 01 and .5 are not.
    priceEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^((0|([1-9]\\d{0,11}))(\\.\\d{0,3})?)$")), owner));
}

// Creates the splitter and the left column but does not join them up: the caller still has to put
// the top widget into the splitter and the left column into its layout.
EntryFrame buildEntryFrame(QWidget *form)
{
    EntryFrame f;
    f.layout = new QVBoxLayout(form);
    f.layout->setObjectName(QStringLiteral("verticalLayout_6"));
    f.layout->setSpacing(0);
    f.layout->setContentsMargins(0, 0, 0, 0);
    f.splitter = new QSplitter(Qt::Vertical, form);
    f.splitter->setObjectName(QStringLiteral("splitter"));
    f.layout->addWidget(f.splitter);

    f.top = new QWidget;
    f.top->setObjectName(QStringLiteral("widget_tradeTop"));
    f.topLayout = new QHBoxLayout(f.top);
    f.topLayout->setSpacing(0);
    f.topLayout->setContentsMargins(0, 0, 0, 0);
    f.left = new QWidget(f.top);
    f.left->setObjectName(QStringLiteral("frame_topLeft"));
    f.left->setFixedWidth(275);
    f.leftLayout = new QVBoxLayout(f.left);
    f.leftLayout->setContentsMargins(0, 0, 0, 0);
    f.leftLayout->setSpacing(2);
    return f;
}

QWidget *quoteColumn(QWidget *parent, QWidget *&quoteBox, QPushButton *&entrust)
{
    auto *right = new QWidget(parent);
    right->setObjectName(QStringLiteral("widget_topRight"));
    right->setFixedWidth(270);
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    quoteBox = new QWidget(right);
    quoteBox->setObjectName(QStringLiteral("widget_quote"));
    // The stretch gives all spare height to the quote, which keeps the order button at the bottom.
    layout->addWidget(quoteBox, 1);
    entrust = new QPushButton(QStringLiteral("下单"), right);
    entrust->setObjectName(QStringLiteral("pushButton_entrust"));
    layout->addWidget(entrust);
    return right;
}

void addSplitTable(QSplitter *splitter, QWidget *table)
{
    table->setObjectName(QStringLiteral("widget_splitOrder"));
    table->setFixedWidth(552);
    table->setMinimumHeight(150);
    table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    splitter->addWidget(table);
    // Index 1 means the table is the second pane, so the top part must have been added before. The
    // table then cannot be dragged shut.
    splitter->setCollapsible(1, false);
}

void clearExclusiveChoice(QButtonGroup *group)
{
    if (QAbstractButton *checked = group ? group->checkedButton() : nullptr) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step. A null group or no checked button leaves everything as it is.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

// Selects the whole text when a field gains focus and keeps it selected through the first click.
// Focus arrives before the press, so the text is already selected when the press comes; returning
// true makes the event filter swallow that press, which would otherwise clear the selection. The
// second press passes and places the cursor. The caller keeps both pointers between events.
bool selectOnFirstFocus(QObject *watched, QEvent *event, QLineEdit *edit, QObject *&lastFocused, QObject *&lastPressed)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (edit && !edit->text().isEmpty() && watched != lastFocused)
            edit->selectAll();
        lastFocused = watched;
        return false;
    case QEvent::MouseButtonPress:
        if (edit && !edit->text().isEmpty() && watched != lastPressed) {
            lastPressed = watched;
            return true;
        }
        lastPressed = watched;
        return false;
    case QEvent::FocusOut:
        // Forgetting both makes the next visit to the field count as the first again.
        lastFocused = nullptr;
        lastPressed = nullptr;
        return false;
    default:
        return false;
    }
}

bool isFieldLeavingKey(const QEvent *event)
{
    // The type has to be checked before the cast, since only key events carry a key.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up
        || key == Qt::Key_Down;
}

bool moveFocusInRing(const QList<QWidget *> &ring, const QObject *from, bool forward)
{
    const int count = ring.size();
    for (int i = 0; i < count; ++i) {
        if (ring.at(i) == from) {
            // Adding count - 1 steps back by one without a negative index. In a ring of four,
            // position 0 goes back to 3 and position 3 goes forward to 0.
            ring.at((i + (forward ? 1 : count - 1)) % count)->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // A widget outside the ring moves nothing, and the caller can let the key take its normal
    // course.
    return false;
}

void focusAndSelect(QLineEdit *edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Reads a quantity typed with group spaces, so "12 000" gives 12000. Blank text counts as 0, while
// text that is no number or does not fit 64 bits, such as twenty nines, gives the caller's own
// marker.
qint64 typedQty(QString text, qint64 notANumber)
{
    text.remove(QLatin1Char(' '));
    bool ok = false;
    const qint64 qty = text.toLongLong(&ok);
    if (ok)
        return qty;
    return text.isEmpty() ? 0 : notANumber;
}

// Returns true only when the quantity was lowered, so that the caller can tell the trader; a
// quantity equal to the limit passes unchanged.
bool capOrderQty(qint64 &qty)
{
    if (qty <= maxOrderQty)
        return false;
    qty = maxOrderQty;
    return true;
}

void showQty(qint64 qty, QLineEdit *edit, QLabel *words, int groupWidth)
{
    // Both texts are made from the same number, so the digits and the words cannot disagree.
    edit->setText(VexComUtils::addSpaceToIntStr(QString::number(qty), groupWidth));
    words->setText(VexComUtils::convertQtyToChinese(qty));
}

double availableRatio(const QAbstractButton *button)
{
    const QString name = button->objectName();
    if (name == QLatin1String("radioButton_available2"))
        return 0.5;
    if (name == QLatin1String("radioButton_available3"))
        return 1.0 / 3;
    if (name == QLatin1String("radioButton_available4"))
        return 0.25;
    // The first button, and any button with another name, stands for the full amount.
    return 1;
}

double clickedPrice(const QString &text, double zeroBelow)
{
    const double value = text.toDouble();
    // Text that is not a number converts to 0, so a placeholder in a quote gives no price. With a
    // threshold of 0.001, a value of 0.0004 becomes 0 as well.
    return value < zeroBelow ? 0 : value;
}

namespace {
const char *const twoDecimals = R"(^((0|(1|([0-9]{1,11}))|([1-9]{1,12}))(\.\d{0,2})?)$)";
const char *const threeDecimals = R"(^((0|(1|([0-9]{1,11}))|([1-9]{1,12}))(\.\d{0,3})?)$)";
} // namespace

QString pricePattern(int decimals)
{
    // Any count other than 2 gets the pattern with three decimals.
    return QString::fromLatin1(decimals == 2 ? twoDecimals : threeDecimals);
}

SecurityUnits unitsFor(int securityType, const QString &market)
{
    SecurityUnits u;
    switch (securityType) {
    case 2:
        u = { true, pricePattern(2), 2, 100, QStringLiteral("股") };
        break;
    case 3:
        u = { true, pricePattern(3), 3, 100, QStringLiteral("份") };
        break;
    case 4:
        // The same type trades in steps of 1 on market 101 and of 10 elsewhere, because the unit
        // on 101 is already ten times as large; estimateAmount makes up for this in the amount.
        if (market == QLatin1String("101"))
            u = { true, pricePattern(3), 3, 1, QStringLiteral("手") };
        else
            u = { true, pricePattern(3), 3, 10, QStringLiteral("张") };
        break;
    default:
        break;
    }
    return u;
}

void replaceValidator(QLineEdit *edit, const QString &pattern, QObject *owner)
{
    const QValidator *old = edit->validator();
    edit->setValidator(new QRegExpValidator(QRegExp(pattern), owner));
    // Deleted only after the edit has its new validator, so the edit does not point at a dead
    // object. Left alone, the old one would stay with its owner and pile up at each change of
    // security. It must not be shared with another edit.
    delete old;
}

void applyUnits(const SecurityUnits &units, QLineEdit *priceEdit, QObject *owner, int &decimals, int &tradeUnit,
    const QList<QLabel *> &unitLabels)
{
    // A security type without units of its own leaves the validator, both numbers and the labels
    // as they were.
    if (!units.applies)
        return;
    replaceValidator(priceEdit, units.pricePattern, owner);
    decimals = units.decimals;
    tradeUnit = units.tradeUnit;
    for (QLabel *label : unitLabels)
        label->setText(units.unitText);
}

// A repo counts 100 per unit and ignores the price, so 10 units are 1000. Type 4 on market 101 is
// priced per tenth of its unit: 5 units at 100.5 make 5 * 100.5 * 10 = 5025.
double estimateAmount(bool repo, qint64 allocated, double price, int securityType, int marketCode)
{
    if (repo)
        return double(allocated) * 100;
    const double factor = securityType == 4 && marketCode == 101 ? 10 : 1;
    return double(allocated) * price * factor;
}

QList<int> entrySplitterSizes(int availableHeight)
{
    // An unknown height is treated as 1080 and gets the tall layout.
    const int height = availableHeight > 0 ? availableHeight : 1080;
    if (height >= 900)
        return { 600, 368 };
    // On a low screen the table takes what remains after 630, but no less than the minimum height
    // that addSplitTable sets: 800 gives 170, and 768 gives 150 instead of 138.
    return { 550, qMax(150, height - 630) };
}

void applyEntrySplitterSizes(QSplitter *splitter)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    splitter->setSizes(entrySplitterSizes(screen ? screen->availableGeometry().height() : 0));
}

bool singleModeSetting(const QString &key)
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // A missing key or text that is not a whole number reads as 0 and means off.
    return settings.value(key).toInt() != 0;
}

qint64 steppedQty(qint64 qty, int unit, bool up)
{
    // Moves by one unit without rounding to a multiple: 250 in steps of 100 goes down to 150, then
    // 50, then 0.
    return up ? qty + unit : qMax<qint64>(0, qty - unit);
}

SingleModeSpacer::SingleModeSpacer()
    : m_spacer(new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding))
{
}

SingleModeSpacer::~SingleModeSpacer()
{
    // A layout deletes the items it still holds, so the spacer is taken out before it is deleted
    // here.
    if (m_inLayout && m_layout)
        m_layout->removeItem(m_spacer);
    delete m_spacer;
}

// Has to be called before the first apply(true), which inserts into this layout at this index.
void SingleModeSpacer::setLayout(QVBoxLayout *layout, int index)
{
    m_layout = layout;
    m_index = index;
}

void SingleModeSpacer::apply(bool single, QWidget *splitTable, QWidget *accountRow)
{
    if (single) {
        // The flag makes repeated calls with the same mode harmless: the spacer is neither
        // inserted twice nor removed when it is absent.
        if (!m_inLayout) {
            m_layout->insertItem(m_index, m_spacer);
            m_inLayout = true;
        }
        splitTable->hide();
        accountRow->show();
    } else {
        splitTable->show();
        accountRow->hide();
        if (m_inLayout) {
            // removeItem takes the spacer out without deleting it, so it can be inserted again at
            // the next switch.
            m_layout->removeItem(m_spacer);
            m_inLayout = false;
        }
    }
}

void showAlgoInstanceFailure(QWidget *parent, const QString &title, const QVariantMap &data)
{
    // A key missing from the data leaves its part of the text empty; the message is shown all the
    // same.
    const QString content = QStringLiteral("资金账号:%1\n").arg(data.value(KEY_FUND_ACCOUNT).toString())
        + data.value(KEY_ERROR_MESSAGE).toString();
    HVToolTips::popup1(parent, title, QStringLiteral("算法实例创建结果！"), content);
}

bool isBuyLike(int side)
{
    // The sides listed get the red colours of a buy; every other side gets the green ones.
    return side == 1 || side == 14 || side == 16;
}

namespace {
QColor skinColor(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(key)));
}
} // namespace

QVariant confirmCellColor(int role, int column, bool buyLike)
{
    // Only the direction column has a background of its own. An empty value elsewhere leaves the
    // view's alternating row colours visible.
    if (role == Qt::BackgroundRole) {
        if (column == 5)
            return skinColor(buyLike ? "tableCellBackgroundRed" : "tableCellBackgroundGreen");
        return QVariant();
    }
    if (role == Qt::ForegroundRole) {
        if (column == 1)
            return skinColor("OrderConfirmModel_pt_fa");
        if (column == 5)
            return skinColor(buyLike ? "tableTextRed" : "tableTextGreen");
        return skinColor("basicFontColor");
    }
    return QVariant();
}

void styleConfirmTable(QTableView *table)
{
    QFont font = table->font();
    font.setFamily(QStringLiteral("宋体"));
    table->setFont(font);
    table->setContextMenuPolicy(Qt::NoContextMenu);
    table->setFrameShadow(QFrame::Raised);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setMinimumSectionSize(35);
    table->verticalHeader()->setDefaultSectionSize(35);
    // The table takes no focus, so keys stay with the buttons and the dialog.
    table->setFocusPolicy(Qt::NoFocus);
}

QWidget *confirmButtonBar(const QString &objectName, QPushButton *&commit, QPushButton *&cancel)
{
    auto *bar = new QWidget();
    bar->setObjectName(objectName);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QHBoxLayout(bar);
    layout->setSpacing(20);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addStretch(1);
    commit = new QPushButton(QStringLiteral("确定"), bar);
    commit->setObjectName(QStringLiteral("btnCommon1"));
    cancel = new QPushButton(QStringLiteral("取消"), bar);
    cancel->setObjectName(QStringLiteral("btnCommon"));
    for (QPushButton *button : { commit, cancel }) {
        button->setFixedSize(58, 26);
        button->setCursor(Qt::PointingHandCursor);
        button->setContextMenuPolicy(Qt::NoContextMenu);
        // Return reaches the dialog, which commits only from the focused commit button.
        button->setAutoDefault(false);
        button->setDefault(false);
        layout->addWidget(button);
    }
    return bar;
}

// Keys of a confirmation dialog: Escape closes it, and Return or the keypad's Enter commits only
// while the commit button has the focus and is enabled. With the focus elsewhere they do nothing,
// so a stray Return sends no order.
void confirmationKey(QKeyEvent *event, const QPushButton *commit, const std::function<void()> &close,
    const std::function<void()> &commitAction)
{
    if (event->key() == Qt::Key_Escape) {
        close();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (commit->hasFocus() && commit->isEnabled())
            commitAction();
    }
}

} // namespace vexentry
