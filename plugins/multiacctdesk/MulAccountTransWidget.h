#pragma once

#include <QString>
#include <QWidget>

namespace multiacctdesk {

class ParamSettingWidget1;
class SplitOrderWidget;

// The desk's main widget. So far it holds the order parameters and the account split table of the buy side;
// the navigation, the order entry and the views join it as they are built.
class MulAccountTransWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MulAccountTransWidget(QWidget *parent = nullptr);
    ~MulAccountTransWidget() override;

    void reloadAccounts();

    ParamSettingWidget1 *paramSetting() const { return m_params; }
    SplitOrderWidget *splitOrder() const { return m_split; }

public slots:
    void slotQueryFund(QString fundAccount);

private:
    ParamSettingWidget1 *m_params = nullptr;
    SplitOrderWidget *m_split = nullptr;
};

} // namespace multiacctdesk
