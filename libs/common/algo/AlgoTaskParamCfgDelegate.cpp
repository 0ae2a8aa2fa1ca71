/*
 * Edits and draws the cells of a parameter table whose value column is column 1; editing in the
 * other columns is left to the base class. The parameter's name, which the model hands out under
 * Qt::UserRole, selects the editor and the format of its text. An edit runs through
 * createEditor(), setEditorData() and setModelData() in that order. The two data methods recognise
 * the editor by its widget type, so a new kind of editor needs a matching branch in each of them.
 * Values go back to the model as strings.
 */
#include "AlgoTaskParamCfgDelegate.h"

#include "ClientConfig.h"

#include <SkinChangeInterface.h>

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSettings>
#include <QTimeEdit>

namespace {

const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// AlgoTaskParamCfgModel answers Qt::UserRole in column 1 alone, so callers check the column first;
// elsewhere the name would come back empty.
QString nameOf(const QModelIndex &index)
{
    return index.data(Qt::UserRole).toString();
}

bool isTime(const QString &name)
{
    return name == QLatin1String("TimeStart") || name == QLatin1String("TimeEnd");
}

QLocale plainNumbers()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

AlgoTaskParamCfgDelegate::AlgoTaskParamCfgDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *AlgoTaskParamCfgDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != 1)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const QString name = nameOf(index);
    QWidget *editor = nullptr;
    if (isTime(name)) {
        auto *edit = new QTimeEdit(parent);
        edit->setDisplayFormat(kTimeFormat);
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        const QTime start = QTime::fromString(
            settings.value(QStringLiteral("Login/timeStart"), QStringLiteral("09:30:00")).toString(), kTimeFormat);
        const QTime end = QTime::fromString(
            settings.value(QStringLiteral("Login/timeEnd"), QStringLiteral("16:30:00")).toString(), kTimeFormat);
        // Both ends must parse as hh:mm:ss. A setting such as "09:30" gives an invalid time and
        // leaves the edit with its default range.
        if (start.isValid() && end.isValid())
            edit->setTimeRange(start, end);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        editor = edit;
    } else {
        auto *edit = new QLineEdit(parent);
        if (name == QLatin1String("PartRate")) {
            auto *validator = new QDoubleValidator(0, 1, 3, edit);
            // Standard notation keeps exponents such as "1e-3" out.
            validator->setNotation(QDoubleValidator::StandardNotation);
            validator->setLocale(plainNumbers());
            edit->setValidator(validator);
        } else if (name == QLatin1String("MinAmount")) {
            auto *validator = new QIntValidator(0, 1215752192, edit);
            validator->setLocale(plainNumbers());
            edit->setValidator(validator);
        }
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        editor = edit;
    }
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    return editor;
}

void AlgoTaskParamCfgDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (index.column() != 1)
        return QStyledItemDelegate::setEditorData(editor, index);
    const QString name = nameOf(index);
    const QString value = index.data(Qt::EditRole).toString();
    if (auto *edit = qobject_cast<QTimeEdit *>(editor)) {
        QTime time = QTime::fromString(value, kTimeFormat);
        // An empty value opens at a fixed default for its name. Text that is present but does not
        // parse leaves the editor's own time in place.
        if (value.isEmpty())
            time = QTime::fromString(
                name == QLatin1String("TimeStart") ? QStringLiteral("09:30:00") : QStringLiteral("16:30:00"),
                kTimeFormat);
        if (time.isValid())
            edit->setTime(time);
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // "0.25" opens as "0.250", which fits the three decimals of the validator. Text that cannot be
    // converted opens as zero.
    if (name == QLatin1String("PartRate"))
        edit->setText(QString::asprintf("%.3f", value.toDouble()));
    else if (name == QLatin1String("MinAmount"))
        edit->setText(QString::number(value.toLongLong()));
    else
        edit->setText(value);
}

void AlgoTaskParamCfgDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (index.column() != 1)
        return QStyledItemDelegate::setModelData(editor, model, index);
    const QString name = nameOf(index);
    if (auto *edit = qobject_cast<QTimeEdit *>(editor)) {
        model->setData(index, edit->time().toString(kTimeFormat), Qt::EditRole);
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // The view can commit while the text is still incomplete, so it is converted once more: "0.5"
    // is stored as "0.500", "007" as "7", and an empty field as "0.000" or "0".
    if (name == QLatin1String("PartRate"))
        model->setData(index, QString::asprintf("%.3f", edit->text().toDouble()), Qt::EditRole);
    else if (name == QLatin1String("MinAmount"))
        model->setData(index, QString::number(edit->text().toLongLong()), Qt::EditRole);
    else
        model->setData(index, edit->text(), Qt::EditRole);
}

void AlgoTaskParamCfgDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

// Draws the whole cell without the base class, so background, pen, alignment and text are each
// read from the index here, and no selection or focus is shown.
void AlgoTaskParamCfgDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The view uses one painter for many cells; the pen set here must not leak into the next one.
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>() && background.isValid())
        painter->fillRect(option.rect, background.value<QColor>());
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    const int alignment = index.data(Qt::TextAlignmentRole).toInt();
    painter->drawText(
        option.rect.adjusted(9, 0, -9, 0), alignment | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
    painter->setPen(QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("delegateLineColor"))));
    const QRect r = option.rect;
    // The last column gets no right-hand line: with three columns, columns 0 and 1 draw one.
    if (index.column() < index.model()->columnCount() - 1)
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}
