#pragma once
// The query list (form type 6): the rows of the form's table that the user may see, in
// columns from the form's field definitions, narrowed by typed conditions ("查询"), with
// drill-through links; "打印" is unavailable (no report prints the list). Opened by the menu-id box;
// it saves nothing: values typed into the grid live until the window closes.
#include "platform/widgets/DateBox.h"
#include "templates/frame/TemplateFrame.h"

class Ttype06 : public TemplateFrame {
    Q_OBJECT
public:
    Ttype06();

    QFrame* Panel_time = nullptr;   // "查询日期 ： 从 " … "到": shown, read by no query
    zx::DateBox* datebegin = nullptr;
    zx::DateBox* dateend = nullptr;

    void Init() override;

    void Action1Execute(int tag) override;

protected:
    // Closing the condition panel lists the rows that the typed conditions select. A
    // condition whose field names no condition field of the form says so in a plain box,
    // and the list keeps its rows.
    void conditionsClosed() override;
    QString fieldQuery() const override;
    QString linkQuery() const override;
    QString recordAccess() const override;
    void addBuiltInActions() override;

private:
    void steps();
    // The typed field of each condition row as the form's condition field (fieldid and
    // data_type written into the row), an empty row dropped; false, after a message, when
    // a row names none.
    bool resolveConditionFields();
};
