#include "MultiMarketShowWidget.h"

#include "QuickorderSignalCenter.h"

#include <CommonQuotes.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

MultiMarketShowWidget::MultiMarketShowWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiMarketShowWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout();
    bar->addWidget(new QLabel(QStringLiteral("证券代码"), this));
    m_code = new QLineEdit(this);
    m_code->setFixedSize(160, 28);
    bar->addWidget(m_code);
    bar->addStretch();
    layout->addLayout(bar);
    m_panelHost = new QWidget(this);
    // Wide enough for the level volumes and the tick column beside them.
    m_panelHost->setMinimumWidth(760);
    m_panelHost->setMaximumWidth(900);
    layout->addWidget(m_panelHost, 1, Qt::AlignLeft);
    m_panel = new CommonQuotes(m_panelHost, QStringLiteral("QuickorderBoard"), QuotaCommon::QuotesAndOneByOne);

    m_tool = new SecurityTool(this);
    connect(m_tool, &SecurityTool::securityChanged, this, &MultiMarketShowWidget::showSecurity);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(m_code, m_tool);

    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    connect(hub, &QuickorderSignalCenter::sig_quoteUpdateStock, this, &MultiMarketShowWidget::quoteUpdated);
    connect(hub, &QuickorderSignalCenter::sig_quoteTickUpdate, this, &MultiMarketShowWidget::quoteUpdated);
}

MultiMarketShowWidget::~MultiMarketShowWidget()
{
    delete m_panel;
}

void MultiMarketShowWidget::showSecurity(const QString &key)
{
    if (!key.contains(QLatin1Char('.')))
        return;
    m_security = key;
    const QString code = key.section(QLatin1Char('.'), 0, 0);
    if (m_code->text() != code) {
        // Shown, not searched: the look-up stays quiet while the field takes the code.
        SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
        lookUp->setLineEditForSecurityCodeActive(m_code, false);
        m_code->setText(code);
        m_tool->changedSymbol() = code;
        lookUp->setLineEditForSecurityCodeActive(m_code, true);
    }
    m_panel->securityCodeChanged(key);
}

void MultiMarketShowWidget::quoteUpdated(const QVariantMap &data)
{
    if (!m_security.isEmpty() && data.value(QStringLiteral("10004")).toString() == m_security)
        m_panel->quotesUpdate(data);
}
