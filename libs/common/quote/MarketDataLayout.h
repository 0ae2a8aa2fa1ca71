#pragma once

#include <QGridLayout>
#include <QMap>
#include <QString>

class QLabel;

// One row of quote labels, each addressed by its label key (QuotaCommon::Quotes); the columns follow the keys
// in ascending order. The labels belong to the widget that holds the layout.
class MarketDataLayout : public QGridLayout
{
    Q_OBJECT

public:
    explicit MarketDataLayout(const QMap<int, QString> &texts, QWidget *parent = nullptr);
    ~MarketDataLayout() override;

    QString labelText(int key) const;
    QLabel *label(int key) const;
    bool setLabelObjectName(int key, const QString &name);
    bool setLabelText(int key, const QString &text);
    // Applies the style only when it differs from the current one, so that repeated quote updates in the same
    // colour do not make Qt re-polish the label.
    bool setLabelStyleSheet(int key, const QString &styleSheet);
    bool setFusionToolTip(const QString &tip);

private:
    QMap<int, QLabel *> m_labels;
};
