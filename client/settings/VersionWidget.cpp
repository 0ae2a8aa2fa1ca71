/*
 * Lays version labels and notes out in a two-column grid above a notice and paints the time line
 * between the columns. The sorted map rows links the two parts: addVersionInfo uses it to turn
 * away duplicates, and paintEvent takes each dot's position from the labels in it, so the drawing
 * follows the layout.
 */
#include "VersionWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

VersionWidget::VersionWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(0);
    grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(60);
    grid->setVerticalSpacing(40);
    outer->addLayout(grid);
    outer->addStretch();
    // The Qt the program runs with, which is the one a user's licence notice is about.
    bottom = new QLabel(tr("版权所有 © HalvaneSec 保留所有权利\n本软件使用 GCC 与 Qt %1 构建，Qt 依 LGPL-3.0 许可使用")
                            .arg(QString::fromLatin1(qVersion())),
        this);
    bottom->setObjectName(QStringLiteral("labelVersionNotice"));
    bottom->setAlignment(Qt::AlignRight);
    outer->addWidget(bottom);
}

void VersionWidget::addVersionInfo(const QString &version, const QString &info)
{
    if (rows.contains(version))
        return;
    auto *versionLabel = new QLabel(version, this);
    versionLabel->setTextFormat(Qt::PlainText);
    versionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    versionLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QString text = info;
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"), Qt::CaseSensitive);
    auto *note = new QLabel(this);
    // The notes come from the downloaded update description: shown as text, never interpreted as markup.
    note->setTextFormat(Qt::PlainText);
    note->setText(text);
    note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    note->setWordWrap(true);
    // An empty QGridLayout already reports one row, so the first version must be sent to row 0
    // explicitly; the second then finds rowCount() 1 and goes to row 1.
    const int row = grid->rowCount() == 1 && grid->count() == 0 ? 0 : grid->rowCount();
    rows.insert(version, qMakePair(versionLabel, note));
    grid->addWidget(versionLabel, row, 0);
    grid->addWidget(note, row, 1);
    update();
}

void VersionWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (rows.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QStringLiteral("#5C6899")));
    bool first = true;
    // Walks from the greatest version string down. The first label met places the vertical line
    // and gets the coloured dot; the brush then turns gray for the rest.
    for (auto it = rows.cend(); it != rows.cbegin();) {
        --it;
        QLabel *label = it.value().first;
        // With radius 7 the dot ends 27 pixels right of the label, short of the notes behind the
        // 60-pixel column spacing.
        const int x = label->x() + label->width() + 20;
        if (first) {
            painter.setPen(Qt::gray);
            painter.drawLine(x, 0, x, height());
            painter.setPen(Qt::NoPen);
        }
        painter.drawEllipse(QPointF(x, label->y() + label->height() / 2.0), 7, 7);
        if (first) {
            painter.setBrush(Qt::gray);
            first = false;
        }
    }
}
