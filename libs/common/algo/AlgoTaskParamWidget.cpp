/*
 * Lets a trader pick an algorithm and edit the parameters its JSON declaration asks for. The
 * definitions are read from the store into a list of codes per fund account, with timed retries
 * while the store is empty, and the codes shared by the chosen accounts go into the combo box. A
 * choice saves the values of the outgoing algorithm, deletes its editors and builds new ones from
 * the cache or from the JSON. Values live in the editors while shown and in paramCache afterwards,
 * so saving has to come before the editors are removed.
 */
#include "AlgoTaskParamWidget.h"

#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kTimeStart = QStringLiteral("timeStart");
const QString kTimeEnd = QStringLiteral("timeEnd");
// Height of the part that is always there. createParamWidget adds 30 or 36 to it per extra row,
// and the start value of widgetHeight in the header has to agree with it.
constexpr int kBaseHeight = 96;

// Declarations are read as strings only: a value of another JSON type counts as empty.
QString jsonString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

void setTimeText(QTimeEdit *edit, const QString &text)
{
    // Text that is not a time in this format leaves the edit as it was, so an empty or malformed
    // default does not reset it to midnight.
    const QTime time = QTime::fromString(text, kTimeFormat);
    if (time.isValid())
        edit->setTime(time);
}

// A click puts the text cursor into a section of the time without selecting it, and the edit's own validator then
// refuses every digit typed into the full two-digit section, so nothing a trader types after clicking the time
// shows. The click selects the section it lands in instead, so that typed digits replace it, as after Tab.
class SelectSectionOnClick : public QObject
{
public:
    explicit SelectSectionOnClick(QTimeEdit *edit)
        : QObject(edit)
        , edit(edit)
    {
        // The text of a QTimeEdit sits in an inner line edit, and that child receives the mouse
        // events, so the filter goes there and not on the time edit itself.
        if (QLineEdit *text = edit->findChild<QLineEdit *>())
            text->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease
            || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // Once the text has taken the click; a selection the trader made (a drag, a double click) stays.
        QTimer::singleShot(0, this, [this, text = QPointer<QLineEdit>(qobject_cast<QLineEdit *>(watched))] {
            // This runs after the release has been handled. The focus may have moved on by then,
            // and the section is left alone in that case.
            if (text && !text->hasSelectedText() && edit->hasFocus())
                edit->setSelectedSection(edit->currentSection());
        });
        // The release is passed on in any case: the line edit has to handle the click itself
        // before the delayed step looks at its cursor and selection.
        return false;
    }

private:
    QTimeEdit *edit;
};

QTimeEdit *makeTimeEdit(QWidget *parent)
{
    auto *edit = new QTimeEdit(parent);
    edit->setDisplayFormat(kTimeFormat);
    // The filter becomes a child of the edit and is deleted with it, so no pointer to it needs to
    // be kept.
    new SelectSectionOnClick(edit);
    return edit;
}

QLabel *makeLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFixedWidth(70);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

AlgoTaskParamWidget::AlgoTaskParamWidget(QWidget *parent)
    : QWidget(parent)
{
    // The order matters: initWidget ends in updateAlgoComboBox, which uses the combo box and both
    // time edits created here.
    setupUi();
    m_algoCombo->setView(new QListView(m_algoCombo));
    initWidget();
}

AlgoTaskParamWidget::~AlgoTaskParamWidget()
{
    delete paramContainer;
    // The timer was created without a parent, so nothing else would delete it. It is null when the
    // first read already found definitions, which delete accepts.
    delete readAlgoInfoTimer;
}

void AlgoTaskParamWidget::setupUi()
{
    setObjectName(QStringLiteral("AlgoTaskParamWidget"));
    setWindowTitle(QStringLiteral("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    // The fixed rows sit in an inner layout of their own. The container with the parameter rows is
    // later appended to the same layout and so appears below them.
    m_innerLayout = new QVBoxLayout();
    m_innerLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    QMargins margins = m_innerLayout->contentsMargins();
    margins.setBottom(10);
    m_innerLayout->setContentsMargins(margins);
    outer->addLayout(m_innerLayout);

    auto *row1 = new QHBoxLayout();
    row1->setObjectName(QStringLiteral("horizontalLayout"));
    row1->addWidget(makeLabel(QStringLiteral("算法名称"), QStringLiteral("label"), this));
    m_algoCombo = new QComboBox(this);
    m_algoCombo->setObjectName(QStringLiteral("comboBox_algoName"));
    row1->addWidget(m_algoCombo);
    m_innerLayout->addLayout(row1);

    auto *row2 = new QHBoxLayout();
    row2->setObjectName(QStringLiteral("horizontalLayout_2"));
    row2->addWidget(makeLabel(QStringLiteral("起始时间"), QStringLiteral("label_2"), this));
    m_beginTime = makeTimeEdit(this);
    m_beginTime->setObjectName(QStringLiteral("timeEdit_beginTime"));
    m_beginTime->setCurrentSection(QDateTimeEdit::HourSection);
    row2->addWidget(m_beginTime);
    m_innerLayout->addLayout(row2);

    auto *row3 = new QHBoxLayout();
    row3->setObjectName(QStringLiteral("horizontalLayout_3"));
    row3->addWidget(makeLabel(QStringLiteral("结束时间"), QStringLiteral("label_3"), this));
    m_endTime = makeTimeEdit(this);
    m_endTime->setObjectName(QStringLiteral("timeEdit_endTime"));
    row3->addWidget(m_endTime);
    m_innerLayout->addLayout(row3);
}

void AlgoTaskParamWidget::setFundAccountList(QStringList fundAccounts)
{
    // If no definitions have been read yet, nothing can be offered; the list is kept, and
    // initWidget applies it once they arrive.
    fundAccountList = fundAccounts;
    updateAlgoComboBox();
}

QString AlgoTaskParamWidget::getAlgoCode()
{
    return algoCode;
}

QString AlgoTaskParamWidget::getAlgoAgentCode()
{
    return algoAgentCode;
}

QString AlgoTaskParamWidget::getAlgoName()
{
    return algoName;
}

QString AlgoTaskParamWidget::getAlgoStartTime()
{
    return m_beginTime->time().toString(kTimeFormat);
}

QString AlgoTaskParamWidget::getAlgoEndTime()
{
    return m_endTime->time().toString(kTimeFormat);
}

int AlgoTaskParamWidget::getWidgetHeight()
{
    return widgetHeight;
}

int AlgoTaskParamWidget::getExtraItemSize()
{
    return extraItemSize;
}

void AlgoTaskParamWidget::setRetryInterval(int msec)
{
    // The timer exists only if a read has found the store empty. Otherwise there is nothing to
    // retry and the call has no effect.
    if (readAlgoInfoTimer)
        readAlgoInfoTimer->setInterval(msec);
}

bool AlgoTaskParamWidget::holdsParamSeparator(const QString &value)
{
    return value.contains(QLatin1Char('&')) || value.contains(QLatin1Char('|'));
}

// Returns false while the store has no definitions, which tells the timer slot to keep trying, and
// true once the combo box has been filled from them.
bool AlgoTaskParamWidget::initWidget()
{
    QList<TSAlgoStrategyTypeField> records;
    VexBusinessData::GetInstance()->GetAllAlgoInfos(records);
    if (records.isEmpty()) {
        // The retries come back through this branch, so the timer is created and started on the
        // first empty read only.
        if (!readAlgoInfoTimer) {
            readAlgoInfoTimer = new QTimer();
            connect(readAlgoInfoTimer, &QTimer::timeout, this, &AlgoTaskParamWidget::slotReadAlgoInfoTimer);
            readAlgoInfoTimer->start(1000);
        }
        return false;
    }
    qDebug() << metaObject()->className() << "algo definitions:" << records.size();
    for (const TSAlgoStrategyTypeField &record : records) {
        const QString account = RecordText::toQString(record.fundAccount);
        // A definition without a fund account enters no account's list and therefore cannot be
        // offered.
        if (!account.isEmpty())
            accountAlgoCodes[account].append(RecordText::toQString(record.Code));
    }
    updateAlgoComboBox();
    return true;
}

void AlgoTaskParamWidget::slotReadAlgoInfoTimer()
{
    // The count drops before the read. Starting from 10, ticks one to nine read the store and the
    // tenth only stops the timer; at the default period the attempts end after about ten seconds.
    --readAlgoInfoTries;
    if (readAlgoInfoTries <= 0) {
        readAlgoInfoTimer->stop();
        return;
    }
    if (initWidget())
        readAlgoInfoTimer->stop();
}

void AlgoTaskParamWidget::slotAlgoParamFinished()
{
    if (algoParamLoaded)
        return;
    initWidget();
    algoParamLoaded = true;
}

// Drops the editors together with the definitions they belong to. Input that saveCurrentData has
// not copied yet is lost, so callers save first. The row count returns to 0 because
// createParamWidget only counts upwards.
void AlgoTaskParamWidget::removeParamContainer()
{
    if (paramContainer) {
        m_innerLayout->removeWidget(paramContainer);
        // The labels and editors are children of the container and go with it. Editor pointers
        // still held in paramCache are QPointers and turn null instead of dangling.
        delete paramContainer;
        paramContainer = nullptr;
    }
    paramDefs.clear();
    extraItemSize = 0;
}

// Offers a code when as many accounts have it as there are accounts in the list. With account A
// holding X and Y and account B holding Y, the counts are X 1 and Y 2, so for both accounts only Y
// is offered.
void AlgoTaskParamWidget::updateAlgoComboBox()
{
    // Must be read before clear() empties the box, so that the current choice can be restored if
    // it is still offered.
    const QString remembered = m_algoCombo->currentData().toString();

    QMap<QString, int> counts;
    for (const QString &account : qAsConst(fundAccountList)) {
        const auto it = accountAlgoCodes.constFind(account);
        // An account without definitions adds to no count but still counts in the size of the
        // list, which keeps the codes of the other accounts below the required number.
        if (it == accountAlgoCodes.constEnd())
            continue;
        for (const QString &code : it.value())
            ++counts[code];
    }
    QStringList offered;
    if (!fundAccountList.isEmpty()) {
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() == fundAccountList.size())
                offered.append(it.key());
        }
    }

    // clear() and addItem() change the current index. With the slot connected, each such change
    // would save and rebuild the editors in the middle of the refill.
    disconnect(m_algoCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &AlgoTaskParamWidget::slotAlgoNameIndexChanged);
    m_algoCombo->clear();
    for (const QString &code : qAsConst(offered)) {
        TSAlgoStrategyTypeField record {};
        VexBusinessData::GetInstance()->GetAlgoInfoByName(code, record);
        // The code is stored as item data because the visible text also carries the agent name;
        // lookups by findData and itemData rely on the bare code.
        m_algoCombo->addItem(
            RecordText::toQString(record.Code) + QLatin1Char(' ') + RecordText::toQString(record.agentName), code);
    }

    if (!offered.isEmpty()) {
        // findData gives -1 when the earlier choice is no longer offered, and the first entry then
        // takes its place.
        int index = m_algoCombo->findData(remembered);
        if (index < 0)
            index = 0;
        m_algoCombo->setCurrentIndex(index);
        // Called directly because the signal is disconnected here. Even when the same algorithm
        // stays selected its editors are rebuilt, with the typed values coming back through the
        // cache.
        slotAlgoNameIndexChanged(index);
    } else {
        // Nothing is offered, so the widget falls back to its fixed part. The values are saved
        // first and reappear if the algorithm is chosen again later.
        saveCurrentData();
        removeParamContainer();
        algoAgentCode.clear();
        algoCode.clear();
        algoName.clear();
        widgetHeight = kBaseHeight;
        m_beginTime->setTime(QTime(0, 0, 0));
        m_endTime->setTime(QTime(0, 0, 0));
        emit sigExtraItemSizeChanged(0);
        emit sigWidgetHeightChanged(kBaseHeight);
    }

    connect(m_algoCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &AlgoTaskParamWidget::slotAlgoNameIndexChanged);
}

void AlgoTaskParamWidget::slotAlgoNameIndexChanged(int index)
{
    if (index < 0)
        return;
    // Has to run before algoCode changes, since the values are stored under the code that is still
    // current.
    saveCurrentData();

    const QString code = m_algoCombo->itemData(index).toString();
    TSAlgoStrategyTypeField record {};
    VexBusinessData::GetInstance()->GetAlgoInfoByName(code, record);

    removeParamContainer();
    algoAgentCode = RecordText::toQString(record.agentCode);
    algoCode = code;
    algoName = RecordText::toQString(record.desc);

    // An algorithm shown before comes back with the values last entered, not with the defaults of
    // its declaration.
    const auto cached = paramCache.constFind(code);
    if (cached != paramCache.constEnd()) {
        paramDefs = cached.value();
    } else {
        const QString json = RecordText::toQString(record.algoParam);
        qDebug() << "algo parameters of" << code << json;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
        if (document.isNull() || parseError.error != QJsonParseError::NoError)
            return;
        // A document that is not an array gives an empty array here, and the algorithm then has no
        // extra rows.
        const QJsonArray params = document.array();
        for (const QJsonValue &element : params) {
            const QJsonObject object = element.toObject();
            AlgoParamDef def;
            def.paramName = jsonString(object, "paramName");
            def.paramText = jsonString(object, "paramText");
            def.parametersType = jsonString(object, "parametersType");
            def.paramValue = jsonString(object, "paramValue");
            // Only the JSON value true counts. A missing key, the text "true" or the number 1
            // leaves the flag false.
            def.parametersRequired = object.value(QLatin1String("parametersRequired")) == QJsonValue(true);
            const QJsonValue range = object.value(QLatin1String("paramRange"));
            if (range.isArray()) {
                const QJsonArray options = range.toArray();
                for (const QJsonValue &option : options) {
                    const QJsonObject optionObject = option.toObject();
                    def.options.insert(jsonString(optionObject, "optionCode"), jsonString(optionObject, "optionDesc"));
                }
            }
            // The map is keyed by name, so rows appear in name order rather than in the order
            // declared, and a repeated name keeps its last declaration.
            paramDefs.insert(def.paramName, def);
        }
    }

    const int height = createParamWidget();
    m_innerLayout->addWidget(paramContainer);
    widgetHeight = height;
    emit sigExtraItemSizeChanged(extraItemSize);
    emit sigWidgetHeightChanged(widgetHeight);
}

// Builds the container with one row per extra parameter and returns the height of the whole
// widget. Expects extraItemSize to be 0 and the previous container to be gone. One short and one
// long caption give 96 + 30 + 36 = 162.
int AlgoTaskParamWidget::createParamWidget()
{
    paramContainer = new QWidget(this);
    auto *layout = new QVBoxLayout(paramContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    int height = kBaseHeight;

    for (AlgoParamDef &def : paramDefs) {
        // Start and end time have permanent edits above the container, so they only pass on their
        // default and add neither a row nor height.
        if (def.paramName == kTimeStart) {
            setTimeText(m_beginTime, def.paramValue);
            continue;
        }
        if (def.paramName == kTimeEnd) {
            setTimeText(m_endTime, def.paramValue);
            continue;
        }
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        QString text = def.paramText;
        int rowHeight = 30;
        // Six or more characters do not stay on one line of the 70 pixel label: the text is split
        // in the middle, seven characters into 3 and 4, and the row grows to 36.
        if (text.size() >= 6) {
            text.insert(text.size() / 2, QLatin1Char('\n'));
            rowHeight = 36;
        }
        height += rowHeight;
        auto *label = new QLabel(text, paramContainer);
        label->setFixedWidth(70);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(label);

        QWidget *editor = nullptr;
        if (def.parametersType == QLatin1String("Number")) {
            auto *edit = new QLineEdit(paramContainer);
            // Plain decimal numbers only: the value goes into the "name&&value||..." text unquoted.
            auto *validator = new QDoubleValidator(edit);
            validator->setLocale(QLocale::c());
            validator->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(validator);
            QString value = def.paramValue;
            int pos = 0;
            // setText does not refuse text that the validator rejects, so the default is checked
            // by hand. "1e5" is cleared, for instance, because standard notation has no exponent.
            if (validator->validate(value, pos) == QValidator::Invalid)
                value.clear();
            edit->setText(value);
            editor = edit;
        } else if (def.parametersType == QLatin1String("Time")) {
            auto *edit = makeTimeEdit(paramContainer);
            setTimeText(edit, def.paramValue);
            editor = edit;
        } else if (def.parametersType == QLatin1String("Bool")) {
            auto *box = new QCheckBox(paramContainer);
            box->setChecked(def.paramValue == QLatin1String("true"));
            editor = box;
        } else if (def.parametersType == QLatin1String("Option")) {
            auto *box = new QComboBox(paramContainer);
            for (auto it = def.options.constBegin(); it != def.options.constEnd(); ++it) {
                // A code holding a separator could not be sent intact; it is not offered.
                if (holdsParamSeparator(it.key()))
                    continue;
                box->addItem(it.value(), it.key());
            }
            const int index = box->findData(def.paramValue);
            // An unknown default selects the first option. If no option was added, the index stays
            // at -1 and editorValue gives an empty text.
            box->setCurrentIndex(index >= 0 ? index : 0);
            editor = box;
        }
        if (editor)
            row->addWidget(editor);
        // Also stored when null: a parameter of an unknown type keeps its caption and counts as a
        // row, but its value reads as empty.
        def.editor = editor;
        layout->addLayout(row);
        ++extraItemSize;
    }
    return height;
}

// Reads the current input by declared type. A missing editor, or one of another class than the
// type implies, gives an empty string.
QString AlgoTaskParamWidget::editorValue(const AlgoParamDef &def, bool forParamText) const
{
    if (!def.editor)
        return QString();
    if (def.parametersType == QLatin1String("Number")) {
        if (auto *edit = qobject_cast<QLineEdit *>(def.editor))
            return edit->text();
    } else if (def.parametersType == QLatin1String("Time")) {
        if (auto *edit = qobject_cast<QTimeEdit *>(def.editor))
            return edit->time().toString(kTimeFormat);
    } else if (def.parametersType == QLatin1String("Bool")) {
        if (auto *box = qobject_cast<QCheckBox *>(def.editor)) {
            const bool on = box->checkState() != Qt::Unchecked;
            // The two uses need different spellings: the parameter text carries 1 or 0, while the
            // cache needs "true" or "false" because createParamWidget compares the default with
            // "true".
            if (forParamText)
                return on ? QStringLiteral("1") : QStringLiteral("0");
            return on ? QStringLiteral("true") : QStringLiteral("false");
        }
    } else if (def.parametersType == QLatin1String("Option")) {
        if (auto *box = qobject_cast<QComboBox *>(def.editor))
            return box->currentData().toString();
    }
    return QString();
}

void AlgoTaskParamWidget::saveCurrentData()
{
    // Without an algorithm or parameters there is nothing to store, and an empty code must not
    // become a key of the cache.
    if (paramDefs.isEmpty() || algoCode.isEmpty())
        return;
    for (AlgoParamDef &def : paramDefs) {
        if (def.paramName == kTimeStart)
            def.paramValue = getAlgoStartTime();
        else if (def.paramName == kTimeEnd)
            def.paramValue = getAlgoEndTime();
        else
            def.paramValue = editorValue(def, false);
    }
    paramCache[algoCode] = paramDefs;
}

QString AlgoTaskParamWidget::getParamText()
{
    QStringList pieces;
    for (const AlgoParamDef &def : qAsConst(paramDefs)) {
        // The two times are left out here; callers get them from getAlgoStartTime and
        // getAlgoEndTime.
        if (def.paramName == kTimeStart || def.paramName == kTimeEnd)
            continue;
        QString value = editorValue(def, true);
        // Never let a value split the text into pieces of its own.
        if (holdsParamSeparator(value))
            value.clear();
        // The name stays even when the value is empty, so each remaining parameter has its piece.
        // A number A of 20 and a checked box B give "A&&20||B&&1".
        pieces.append(def.paramName + QStringLiteral("&&") + value);
    }
    return pieces.join(QStringLiteral("||"));
}
