/*
 * Shows one algorithm's parameters in an editable table, with a note field above and its remark
 * below, and closes with a result code. The constructor builds the widgets first, then attaches
 * header, model and delegate to the table and fills in the data. Edits go through the delegate
 * into the model, which holds the working copy; the caller's entry is not changed. Confirming
 * checks the note and the time order against that copy and keeps the dialog open if either fails.
 * The getters read the same model and note field afterwards.
 */
#include "AlgoTaskParamCfgDialog.h"

#include "AlgoTaskParamCfgDelegate.h"
#include "AlgoTaskParamCfgModel.h"

#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Builds a 30 pixel title strip with its label pushed to the left by the stretch. The frame
// belongs to the given parent, and the caller still has to place it in a layout.
QFrame *titleFrame(const QString &objectName, const QString &labelName, const QString &text, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setFixedHeight(30);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(10, 0, 10, 0);
    auto *label = new QLabel(text, frame);
    label->setObjectName(labelName);
    layout->addWidget(label);
    layout->addStretch();
    return frame;
}

} // namespace

AlgoTaskParamCfgDialog::AlgoTaskParamCfgDialog(const QMap<QString, QVariant> &algoEntry, QString note, QWidget *parent)
    : HVCommonDialog(QStringLiteral("算法参数配置"), true, parent)
{
    // buildContent() has to run first because it sets the widget members used below. The content
    // must also be inside this dialog before the findChild() calls, which search its children. The
    // frames start with distinct names because both titles end up as "frameTitle" and both
    // contents as "frameContent", and could not be told apart by name afterwards.
    setContentWidget(buildContent());

    // Names the skin's style sheet addresses.
    findChild<QFrame *>(QStringLiteral("frameTitleParam"))->setObjectName(QStringLiteral("frameTitle"));
    findChild<QFrame *>(QStringLiteral("frameTitleNote"))->setObjectName(QStringLiteral("frameTitle"));
    findChild<QFrame *>(QStringLiteral("frameContentParam"))->setObjectName(QStringLiteral("frameContent"));
    findChild<QFrame *>(QStringLiteral("frameContentNote"))->setObjectName(QStringLiteral("frameContent"));
    m_commit->setObjectName(QStringLiteral("btnCommon1"));
    m_cancel->setObjectName(QStringLiteral("btnCommon"));

    auto *header = new HVHorizontalHeaderView(false, -1, m_table);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    m_table->setFont(QFont(QStringLiteral("宋体")));
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A double click opens an editor just in column 1, since the model marks no other column
    // editable.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(35);
    m_table->verticalHeader()->setMinimumSectionSize(35);

    // Model and delegate are children of the table because setModel() and setItemDelegate() do not
    // take ownership.
    m_model = new AlgoTaskParamCfgModel(m_table);
    m_table->setModel(m_model);
    // An entry without "AlgoContent" gives an empty map, and so a table without rows.
    m_model->setParams(algoEntry.value(QStringLiteral("AlgoContent")).toMap());
    m_delegate = new AlgoTaskParamCfgDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    // Widths can be set only once the model has given the header its columns. The third column
    // takes the remaining width through the stretched last section.
    m_table->setColumnWidth(0, 120);
    m_table->setColumnWidth(1, 120);
    header->setStretchLastSection(true);

    m_remark->setText(algoEntry.value(QStringLiteral("Remark")).toString());
    // The spacing is a format of the existing text blocks, so it is merged in after setText(),
    // which replaces the document's content. It adds 7 pixels between lines.
    QTextCursor cursor(m_remark->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(7, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(spacing);

    connect(m_commit, &QPushButton::clicked, this, &AlgoTaskParamCfgDialog::slotBtnCommitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &AlgoTaskParamCfgDialog::slotBtnCancelClicked);

    // Without a given note the field starts with a name built from the entry: an "AlgoName" of
    // "ABC" gives "ABC_1".
    m_note->setText(
        !note.isEmpty() ? note : algoEntry.value(QStringLiteral("AlgoName")).toString() + QStringLiteral("_1"));
}

// Stacks the note bar, the parameter table, the remark and the buttons, and stores the widgets
// needed later in members. The returned widget has no parent, so the caller must hand it on, as
// the constructor does with setContentWidget().
QWidget *AlgoTaskParamCfgDialog::buildContent()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("AlgoTaskParamCfgDialog"));
    content->resize(564, 498);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 0, 10, 0);

    auto *noteBar = new QWidget(content);
    noteBar->setObjectName(QStringLiteral("widget_4"));
    noteBar->setFixedHeight(40);
    auto *noteLayout = new QHBoxLayout(noteBar);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(10);
    auto *noteLabel = new QLabel(QStringLiteral("算法备注"), noteBar);
    noteLabel->setObjectName(QStringLiteral("titleLabel_6"));
    m_note = new QLineEdit(noteBar);
    m_note->setObjectName(QStringLiteral("lineEdit_note"));
    m_note->setFixedSize(140, 26);
    noteLayout->addWidget(noteLabel);
    noteLayout->addWidget(m_note);
    noteLayout->addStretch();
    layout->addWidget(noteBar);

    // This area has no fixed height and takes what the others leave. At a content height of 498
    // that is 498 - 40 - 10 - 160 - 46 = 242 pixels, 30 of them for the title.
    auto *paramArea = new QWidget(content);
    paramArea->setObjectName(QStringLiteral("widget"));
    auto *paramLayout = new QVBoxLayout(paramArea);
    paramLayout->setContentsMargins(0, 0, 0, 0);
    paramLayout->setSpacing(0);
    paramLayout->addWidget(titleFrame(
        QStringLiteral("frameTitleParam"), QStringLiteral("titleLabel_5"), QStringLiteral("算法参数"), paramArea));
    auto *paramContent = new QFrame(paramArea);
    paramContent->setObjectName(QStringLiteral("frameContentParam"));
    auto *paramContentLayout = new QVBoxLayout(paramContent);
    paramContentLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(paramContent);
    m_table->setObjectName(QStringLiteral("tableViewAlgoParam"));
    paramContentLayout->addWidget(m_table);
    paramLayout->addWidget(paramContent);
    layout->addWidget(paramArea);
    layout->addSpacing(10);

    auto *noteArea = new QWidget(content);
    noteArea->setObjectName(QStringLiteral("widget_2"));
    noteArea->setFixedHeight(160);
    auto *noteAreaLayout = new QVBoxLayout(noteArea);
    noteAreaLayout->setContentsMargins(0, 0, 0, 0);
    noteAreaLayout->setSpacing(0);
    noteAreaLayout->addWidget(titleFrame(
        QStringLiteral("frameTitleNote"), QStringLiteral("titleLabel_2"), QStringLiteral("算法说明"), noteArea));
    auto *noteContent = new QFrame(noteArea);
    noteContent->setObjectName(QStringLiteral("frameContentNote"));
    auto *noteContentLayout = new QVBoxLayout(noteContent);
    noteContentLayout->setContentsMargins(0, 0, 0, 0);
    m_remark = new QTextBrowser(noteContent);
    m_remark->setObjectName(QStringLiteral("textBrowser"));
    noteContentLayout->addWidget(m_remark);
    noteAreaLayout->addWidget(noteContent);
    layout->addWidget(noteArea);

    auto *buttons = new QWidget(content);
    buttons->setObjectName(QStringLiteral("widget_3"));
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 10, 0, 10);
    buttonLayout->setSpacing(20);
    buttonLayout->addStretch();
    m_commit = new QPushButton(QStringLiteral("确 定"), buttons);
    m_commit->setObjectName(QStringLiteral("btnCommit"));
    m_commit->setFixedSize(58, 26);
    m_cancel = new QPushButton(QStringLiteral("取 消"), buttons);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setFixedSize(58, 26);
    buttonLayout->addWidget(m_commit);
    buttonLayout->addWidget(m_cancel);
    layout->addWidget(buttons);
    return content;
}

// The map comes from the model, so each entry keeps its other fields beside the edited
// "paramValue". The note is not part of it; getAlgoNote() returns that.
void AlgoTaskParamCfgDialog::getAlgoData(QMap<QString, QVariant> &out)
{
    QMap<QString, QVariant> params;
    m_model->getParams(params);
    out.insert(QStringLiteral("AlgoContent"), params);
}

QString AlgoTaskParamCfgDialog::getAlgoNote()
{
    return m_note->text();
}

// Closes with result 1 once the note is filled in and the times are in order. Otherwise it shows a
// message and leaves the dialog open with the edits kept.
void AlgoTaskParamCfgDialog::slotBtnCommitClicked()
{
    if (m_note->text().isEmpty()) {
        HVMessageBox::warnig(this, QStringLiteral("错误！"), QStringLiteral("算法备注不可为空！"), 3, 0);
        m_note->setFocus();
        return;
    }
    QMap<QString, QVariant> params;
    m_model->getParams(params);
    // Each parameter is itself a map with its text under "paramValue". The ISO format reads the
    // "hh:mm:ss" that the delegate writes, and a missing name gives an invalid time.
    const auto timeOf = [&params](const char *name) {
        return QTime::fromString(
            params.value(QLatin1String(name)).toMap().value(QStringLiteral("paramValue")).toString(), Qt::ISODate);
    };
    const QTime start = timeOf("TimeStart");
    const QTime end = timeOf("TimeEnd");
    // A missing time orders before every valid one.
    const bool startBeforeEnd = end.isValid() && (!start.isValid() || start < end);
    // 09:30:00 to 16:30:00 passes and 09:30:00 to 09:30:00 does not, as equal times are refused.
    // Without a valid end time the dialog is not confirmed either.
    if (startBeforeEnd) {
        done(1);
        return;
    }
    HVMessageBox::warnig(this, QStringLiteral("错误！"), QStringLiteral("终止时间不能早于或等于起始时间！"), 3, 0);
}

// Closes without any check. Edits stay in the model even now, so a caller has to test the result
// before using getAlgoData().
void AlgoTaskParamCfgDialog::slotBtnCancelClicked()
{
    done(-1);
}
