#pragma once

#include "VexCommonGlobal.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace vexentry {

// The widgets of an entry form's parameter header: the mode buttons "普通" and "算法" with the single-account
// check box, the security code row, and the stack of the common page (offer type, over-price row) and the algo
// page.
struct ParamHeaderForm
{
    QWidget *widget_paramHeader = nullptr;
    QPushButton *pushButton_common = nullptr;
    QPushButton *pushButton_intelligence = nullptr;
    QCheckBox *checkBox_singleMode = nullptr;
    QLabel *label = nullptr;
    QLineEdit *lineEdit_securityId = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *page_common = nullptr;
    QWidget *page_intelligence = nullptr;
    QLabel *label_4 = nullptr;
    QComboBox *comboBox_commonOrderType = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *lineEdit_commonOverPrice = nullptr;
    QLabel *label_3 = nullptr;
};

// The layouts a header fills further: the common page's, the rows inside it and the algo page's.
struct ParamHeaderLayouts
{
    QVBoxLayout *commonPage = nullptr;
    QVBoxLayout *commonRows = nullptr;
    QVBoxLayout *algoPage = nullptr;
};

// Builds the header's widgets into `widget`.
VEXCOMMON_EXPORT ParamHeaderLayouts buildParamHeaderForm(QWidget *widget, ParamHeaderForm &ui);
// The header's common set-up: the offer type list view, `filter` on both edits, the over-price validator, and the
// single-account check box from the setting `singleModeKey` (ticked and locked where it is non-zero). Returns the
// exclusive group of the mode buttons, owned by `owner`.
VEXCOMMON_EXPORT QButtonGroup *setUpParamHeader(
    const ParamHeaderForm &ui, QObject *filter, QWidget *owner, const QString &singleModeKey);
// Shows or hides the over-price row, its edit showing `overPrice` with `decimals` places.
VEXCOMMON_EXPORT void showOverPriceRow(const ParamHeaderForm &ui, bool visible, double overPrice, int decimals);
// The over-price pattern of a stock (two places) or of a fund or bond (three), set on the over-price edit.
VEXCOMMON_EXPORT void setOverPricePattern(const ParamHeaderForm &ui, bool stock);

} // namespace vexentry
