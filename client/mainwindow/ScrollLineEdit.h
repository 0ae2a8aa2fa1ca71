#pragma once

#include <QFontMetrics>
#include <QLineEdit>
#include <QString>

class QTimer;

// A read-only line for a text that may be wider than the line: a text that fits stands still at the left edge,
// a wider one runs left like a ticker, one character every 200 ms, and its beginning re-enters at the right edge
// once the remaining tail is narrower than half the line. The line edit's own text stays empty.
class ScrollLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ScrollLineEdit(QWidget *parent = nullptr);
    ~ScrollLineEdit() override;

    void setScrollText(const QString &text);

    QString scrollText() const { return m_scrollText; }
    bool isScrolling() const { return scrolling; }
    int scrollOffset() const { return m_scrollOffset; }
    int headLength() const { return m_headLength; }
    bool isTimerActive() const;

public slots:
    void updateIndex();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFontMetrics tailMetrics;
    QFontMetrics headMetrics;
    int baselineY = 0;
    int m_scrollOffset = 0;
    int m_headLength = 0;
    QString m_scrollText;
    QTimer *timer = nullptr;
    bool scrolling = false;
};
