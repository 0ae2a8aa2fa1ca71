#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QTimeEdit;
class QTimer;
class QVBoxLayout;

// One parameter that an algorithm declares, with the editor built for it.
struct AlgoParamDef
{
    QString paramName;
    QString paramText;
    QString parametersType;
    QString paramValue;
    bool parametersRequired = false;
    QMap<QString, QString> options; // option code -> option text
    QPointer<QWidget> editor;
};

// Algorithm choice with its start and end time and one editor per declared parameter. The page sets the fund
// accounts of the order; only the algorithms that every one of them may use are offered. The parameter text is
// "name&&value" pieces joined by "||".
class AlgoTaskParamWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AlgoTaskParamWidget(QWidget *parent = nullptr);
    ~AlgoTaskParamWidget() override;

    void setFundAccountList(QStringList fundAccounts);

    QString getAlgoCode();
    QString getAlgoAgentCode();
    QString getAlgoName();
    QString getAlgoStartTime();
    QString getAlgoEndTime();
    QString getParamText();
    int getWidgetHeight();
    int getExtraItemSize();

    // Period of the retries while no definitions are stored yet (1000 ms).
    void setRetryInterval(int msec);

    // A value holding one of these would break the parameter text apart.
    static bool holdsParamSeparator(const QString &value);

signals:
    void sigExtraItemSizeChanged(int rows);
    void sigWidgetHeightChanged(int height);
    void sigNoAlgoCode();

private slots:
    void slotAlgoNameIndexChanged(int index);
    void slotReadAlgoInfoTimer();
    void slotAlgoParamFinished();

private:
    friend class tst_AlgoTaskParamWidget;

    void setupUi();
    bool initWidget();
    void updateAlgoComboBox();
    int createParamWidget();
    void saveCurrentData();
    void removeParamContainer();
    QString editorValue(const AlgoParamDef &def, bool forParamText) const;

    QComboBox *m_algoCombo = nullptr;
    QTimeEdit *m_beginTime = nullptr;
    QTimeEdit *m_endTime = nullptr;
    QVBoxLayout *m_innerLayout = nullptr;

    QWidget *paramContainer = nullptr;
    QString algoAgentCode;
    QString algoCode;
    QString algoName;
    int extraItemSize = 0;
    bool algoParamLoaded = false;
    QTimer *readAlgoInfoTimer = nullptr;
    int readAlgoInfoTries = 10;
    QStringList fundAccountList;
    int widgetHeight = 96;
    QMap<QString, QMap<QString, AlgoParamDef>> paramCache;
    QMap<QString, AlgoParamDef> paramDefs;
    QMap<QString, QStringList> accountAlgoCodes;
};
