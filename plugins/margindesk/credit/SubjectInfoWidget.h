#pragma once

#include "CreditListWidget.h"
#include "SubjectInfoModel.h"

namespace margindesk {

// The margin subject list: the subjects the store holds, narrowed by role, refreshed from the gateway on request.
class SubjectInfoWidget : public CreditListWidget
{
    Q_OBJECT

public:
    explicit SubjectInfoWidget(QWidget *parent = nullptr);
    ~SubjectInfoWidget() override;

    SubjectInfoModel *model() const { return m_model; }

public slots:
    void slotBtnSelectClicked();
    void slotBtnLoadOutClicked();
    void slotCmbBoxSecurityType();
    void slotSubjectInfoUpdate();

private:
    SubjectInfoModel *m_model = nullptr;
};

} // namespace margindesk
