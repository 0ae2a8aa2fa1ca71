#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CommonQuotes;
class SingleQuoteShow;

// Registry of the widgets that take order prices from the quote price preferences: the quote panels and the
// position detail widgets. QuoteSetingChange makes each of them re-read the preferences. Entries are guarded
// pointers, so a widget destroyed before the process ends is skipped rather than called. GUI thread only.
class ToolsUtils
{
public:
    static ToolsUtils *getInstance();

    void AddQuoteTools(QString name, CommonQuotes *panel);
    void AddSingleQuoteShow(QString name, SingleQuoteShow *panel);
    // Any QObject with getQuoteSetting() (the position detail widget); each call adds an entry, also for a
    // widget already registered.
    template <typename Widget> void AddPositionWidget(Widget *widget)
    {
        if (!widget)
            return;
        QPointer<QObject> guard(widget);
        addPositionEntry(guard, [guard, widget] {
            if (guard)
                widget->getQuoteSetting();
        });
    }

    // Every registered widget re-reads the preferences: quote panels by name, single-security panels by name,
    // then position widgets in registration order.
    void QuoteSetingChange();

    ToolsUtils(const ToolsUtils &) = delete;
    ToolsUtils &operator=(const ToolsUtils &) = delete;

private:
    struct PositionEntry
    {
        QPointer<QObject> widget;
        std::function<void()> reread;
    };

    ToolsUtils() = default;
    ~ToolsUtils() = default;
    void addPositionEntry(const QPointer<QObject> &widget, std::function<void()> reread);

    QMap<QString, QPointer<CommonQuotes>> m_quotes;
    QMap<QString, QPointer<SingleQuoteShow>> m_singleQuotes;
    QMap<int, PositionEntry> m_positions;
    int m_nextPosition = 0;
};
