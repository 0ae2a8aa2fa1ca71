#include "CodeArea.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTime>

CodeArea::CodeArea(QWidget *parent)
    : QPushButton(parent)
    , rotationRange(3)
    , scaleRange(10)
    , codeLength(4)
{
    initCharPool();
    colorList
        = { Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow, Qt::darkGray };
    refreshCode();
}

CodeArea::~CodeArea()
{
    qDeleteAll(codePaths);
}

// No 0, 1, l, I or O: they are too easy to mistake for one another.
void CodeArea::initCharPool()
{
    const auto addRange = [this](char first, char last) {
        for (char c = first; c <= last; ++c)
            charPool.append(QString(QLatin1Char(c)));
    };
    addRange('2', '9');
    addRange('a', 'k');
    addRange('m', 'z');
    addRange('A', 'H');
    addRange('J', 'N');
    addRange('P', 'Z');
}

void CodeArea::refreshCode()
{
    random.seed(static_cast<quint32>(QTime(0, 0, 0, 0).msecsTo(QTime::currentTime())));
    codeChars.clear();
    for (int i = 0; i < codeLength; ++i)
        codeChars.append(charPool.at(static_cast<int>(random.bounded(static_cast<quint32>(charPool.size())))));
    buildCodePaths();
    code.clear();
    for (const QString &c : qAsConst(codeChars))
        code += c;
}

bool CodeArea::checkCode(const QString &input) const
{
    return input.toLower() == code.toLower();
}

void CodeArea::buildCodePaths()
{
    qDeleteAll(codePaths);
    codePaths.clear();
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(25);
    const QFontMetrics metrics(font);
    for (const QString &c : qAsConst(codeChars)) {
        const QRect box = metrics.boundingRect(c);
        auto *path = new QPainterPath(QPointF(0, 0));
        path->addText(QPointF(-box.center().x(), -box.center().y()), font, c);
        codePaths.append(path);
    }
    update();
}

void CodeArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    painter.fillRect(area, QBrush(Qt::white));
    painter.save();
    const QPoint centre = area.center();
    painter.translate(centre.x() - (codePaths.size() / 2) * 6 - 10, centre.y());
    for (QPainterPath *path : qAsConst(codePaths)) {
        const int turn = static_cast<int>(random.bounded(rotationRange));
        painter.rotate(random.bounded(2) == 0 ? -turn : turn);
        const double vertical = (random.bounded(scaleRange) - scaleRange + 100) / 100.0;
        const double horizontal = (random.bounded(scaleRange) - scaleRange + 100) / 100.0;
        painter.scale(horizontal, vertical);
        painter.fillPath(*path, QBrush(colorList.at(static_cast<int>(random.bounded(colorList.size())))));
        painter.translate(17, 0);
    }
    painter.restore();
}
