#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QValidator;
class QVBoxLayout;

// What the two T0 parameter pages share: the hot-key bindings (an index bound to at most one action, captured by
// pressing the key in the action's edit) and the per-security defaults table, stored as one settings value.
class T0SettingPage : public QWidget
{
    Q_OBJECT

public:
    struct TableParams
    {
        QString settingsKey;
        int labelColumnWidth = 80;
        QSize quantityMaxSize;
        bool lookUpByEdit = false; // securityEdited instead of securityChanged
        QString moduleName;
    };

    // One item of the stored table value.
    struct Item
    {
        QString cellKey;
        QString security;
        QString quantity;
        bool buy = true;
    };
    // Splits a stored value into its valid items, in stored order.
    static QList<Item> parseItems(const QString &value);
    // "<name>-<market>" of the security as the store knows it ("-0" for an unknown one).
    static QString displayText(const QString &security);

    T0SettingPage(const TableParams &params, QWidget *parent);

    QTableWidget *settingTable() const { return table; }
    QHash<int, int> bindings() const { return hotKeyToAction; }
    int focusedAction() const { return m_focusedAction; }
    // The text of a page's hot-key index (empty for indices the page never binds).
    virtual QString hotKeyText(int index) const;

public slots:
    void onAddSettingRow();
    void onSecurityCodeChange(QString code);
    void onTextChange(QString text);

protected:
    // The page's actions in order, each with its edit and its default index.
    struct Action
    {
        int id;
        QLineEdit *edit;
        int defaultIndex;
        QString settingsKey;
    };
    QList<Action> actions;
    QHash<int, int> keyCodeToHotKey;
    QHash<int, int> hotKeyToAction;
    QHash<int, int> actionToHotKey;
    int m_focusedAction = -1;
    bool loading = true;

    // The frame of a page's form: a frameless scroll area in the page's own layout, its content holding the
    // column of groups.
    struct Form
    {
        QVBoxLayout *outer = nullptr;
        QScrollArea *area = nullptr;
        QWidget *content = nullptr;
        QVBoxLayout *column = nullptr;
    };
    Form beginForm(const QString &objectName, const QSize &size);
    // Closes the column with `tableTitle`, the defaults table and its add button, then lays the restore
    // ("pushButton_restore") and save ("btnCommon1") buttons under the area; returns the two buttons in that order.
    QPair<QPushButton *, QPushButton *> finishForm(const Form &form, QLabel *tableTitle);
    // Call once the form exists: the table, the add button and the scroll area to follow new rows.
    void setTableWidgets(QTableWidget *table, QPushButton *addButton, QScrollArea *scrollArea);
    void toast(const QString &title, const QString &content);

    // Hot keys.
    bool isHotKeyTaken(int index);
    void releaseHotKey(int action);
    void assignHotKey(int index);
    // Binds the stored indices in action order (a later action keeps an index stored twice), rebuilds the
    // inverse and shows the texts.
    void bindStored(const QMap<int, int> &storedByAction);
    void restoreDefaultBindings();
    void showHotKeyTexts();
    // The action whose edit holds the keyboard focus now, or -1. Keys bind only while such an edit has focus.
    int actionWithFocus() const;
    int actionOfEdit(QObject *edit) const;

    // Per-security defaults table.
    void initSettingTable();
    virtual void fillSettingTable();
    void clearSettingTable();
    // Builds the value from the consistent halves of the rows.
    QString settingTableValue() const;
    bool isDuplicateCode(int column, const QString &code, const QString &cellKey);
    QLineEdit *cellEdit(int row, int column) const;

    QMap<QString, QString> cellCodes;
    TableParams params;

private:
    QLineEdit *focusedCodeEdit(int *row, int *column) const;
    QTableWidget *table = nullptr;
    QPushButton *addButton = nullptr;
    QScrollArea *scrollArea = nullptr;
    QValidator *quantityValidator = nullptr;
};
