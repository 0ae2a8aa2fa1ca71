#include "ScrollLineEdit.h"

#include <QPainter>
#include <QTimer>

namespace {

QFont pixelFont(QFont font)
{
    font.setPixelSize(14);
    return font;
}

} // namespace

ScrollLineEdit::ScrollLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , tailMetrics(pixelFont(font()))
    , headMetrics(pixelFont(font()))
{
    setFont(pixelFont(font()));
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ScrollLineEdit::updateIndex);
}

ScrollLineEdit::~ScrollLineEdit()
{
    if (timer->isActive())
        timer->stop();
    delete timer;
}

bool ScrollLineEdit::isTimerActive() const
{
    return timer->isActive();
}

void ScrollLineEdit::setScrollText(const QString &text)
{
    const int h = tailMetrics.boundingRect(text).height();
    baselineY = height() - (height() - h) / 2;
    // The decision uses the widget's current font; the drawing uses the two metrics members.
    scrolling = QFontMetrics(font()).boundingRect(text).width() > width();
    m_scrollText = text;
    if (scrolling) {
        if (timer->isActive()) {
            timer->stop();
            m_scrollOffset = 0;
            m_headLength = 0;
        }
        timer->start(200);
    } else {
        if (timer->isActive()) {
            timer->stop();
            m_scrollOffset = 0;
            m_headLength = 0;
        }
        update();
    }
}

void ScrollLineEdit::updateIndex()
{
    update();
    if (m_scrollOffset < m_scrollText.length())
        ++m_scrollOffset;
    if (tailMetrics.horizontalAdvance(m_scrollText.mid(m_scrollOffset)) < width() / 2)
        ++m_headLength;
    if (headMetrics.horizontalAdvance(m_scrollText.left(m_headLength)) >= width()) {
        m_scrollOffset = 0;
        m_headLength = 0;
    }
}

void ScrollLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    painter.drawText(QPoint(0, baselineY), m_scrollText.mid(m_scrollOffset));
    const QString head = m_scrollText.left(m_headLength);
    if (!head.isEmpty())
        painter.drawText(QPoint(width() - headMetrics.horizontalAdvance(head), baselineY), head);
}
