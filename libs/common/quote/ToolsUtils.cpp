/*
 * Fills three maps, two keyed by name and one by a running number, and walks them in that order
 * when the preferences change.
 */
#include "ToolsUtils.h"

#include "CommonQuotes.h"
#include "SingleQuoteShow.h"

ToolsUtils *ToolsUtils::getInstance()
{
    static ToolsUtils instance;
    return &instance;
}

void ToolsUtils::AddQuoteTools(QString name, CommonQuotes *panel)
{
    // A name used again replaces the earlier panel, which then no longer hears of changes.
    if (panel)
        m_quotes.insert(name, panel);
}

void ToolsUtils::AddSingleQuoteShow(QString name, SingleQuoteShow *panel)
{
    if (panel)
        m_singleQuotes.insert(name, panel);
}

void ToolsUtils::addPositionEntry(const QPointer<QObject> &widget, std::function<void()> reread)
{
    // QMap iterates by ascending key, so the running number preserves the order of registration.
    m_positions.insert(m_nextPosition++, PositionEntry { widget, std::move(reread) });
}

void ToolsUtils::QuoteSetingChange()
{
    for (const QPointer<CommonQuotes> &panel : qAsConst(m_quotes)) {
        if (panel)
            panel->getQuoteSetting();
    }
    for (const QPointer<SingleQuoteShow> &panel : qAsConst(m_singleQuotes)) {
        if (panel)
            panel->getQuoteSetting();
    }
    for (const PositionEntry &entry : qAsConst(m_positions)) {
        if (entry.widget)
            entry.reread();
    }
}
