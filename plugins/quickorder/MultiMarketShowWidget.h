#pragma once

#include <QVariantMap>
#include <QWidget>

class CommonQuotes;
class QLineEdit;
class SecurityTool;

// The desk's quote page: for now one ten-level quote panel of a security typed in its code field. It follows the
// desk's quote signals for the security it shows.
class MultiMarketShowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MultiMarketShowWidget(QWidget *parent = nullptr);
    ~MultiMarketShowWidget() override;

    QString security() const { return m_security; }

public slots:
    void showSecurity(const QString &key);

private slots:
    void quoteUpdated(const QVariantMap &data);

private:
    QLineEdit *m_code = nullptr;
    SecurityTool *m_tool = nullptr;
    QWidget *m_panelHost = nullptr;
    CommonQuotes *m_panel = nullptr;
    QString m_security;
};
