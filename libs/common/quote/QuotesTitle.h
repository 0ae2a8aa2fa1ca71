#pragma once

#include <QFrame>
#include <QMap>
#include <QString>
#include <QWidget>

class MarketDataLayout;
class QLabel;
class QVBoxLayout;

// Title bar of a quote panel: name, code and margin mark (keys 1-3) above last price, change and percentage
// (keys 4-6).
class QuotesTitle : public QWidget
{
    Q_OBJECT

public:
    QuotesTitle(const QMap<int, QString> &first, const QMap<int, QString> &second, QWidget *parent = nullptr);
    ~QuotesTitle() override;

    QString labelText(int key) const;
    QLabel *label(int key) const;
    bool setLabelObjectName(int key, const QString &name);
    bool setLabelText(int key, const QString &text);
    bool setLabelStyleSheet(int key, const QString &styleSheet);
    bool setFusionToolTip(const QString &tip);

private:
    MarketDataLayout *row(int key) const;

    MarketDataLayout *m_first = nullptr;
    MarketDataLayout *m_second = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

// Side title of the tick column: previous close and open (keys 10-13), limits (14-17), high and low (18-21).
class QuotesOneByoneTitle : public QFrame
{
    Q_OBJECT

public:
    QuotesOneByoneTitle(const QMap<int, QString> &first, const QMap<int, QString> &second,
        const QMap<int, QString> &third, QWidget *parent = nullptr);
    ~QuotesOneByoneTitle() override;

    QString labelText(int key) const;
    QLabel *label(int key) const;
    bool setLabelObjectName(int key, const QString &name);
    bool setLabelText(int key, const QString &text);
    bool setLabelStyleSheet(int key, const QString &styleSheet);

private:
    MarketDataLayout *row(int key) const;

    QVBoxLayout *m_layout = nullptr;
    MarketDataLayout *m_first = nullptr;
    MarketDataLayout *m_second = nullptr;
    MarketDataLayout *m_third = nullptr;
};
