#pragma once
// The field chooser "输入查询条件": lists the form's fields marked for queries and
// copies the chosen ones into the caller's condition rows, with a default operator,
// and sets the operator pick list of the caller's condition grid.
#include <QDialog>
#include <QPointer>

class QPushButton;

namespace zx {
class DataGrid;
class DataSet;
}

class Tformquery : public QDialog {
    Q_OBJECT
public:
    // Created with no owner and shown modally; it frees itself when closed.
    explicit Tformquery(QWidget* parent = nullptr);

    // Written by the opener before showing.
    int FormId = 0;
    int HeadFlag = 0;
    QPointer<zx::DataSet> Conditions;
    QPointer<zx::DataGrid> ConditionGrid;

    zx::DataSet* data_gfield = nullptr;
    zx::DataGrid* dbg1 = nullptr;
    QPushButton* Button1 = nullptr; // "选定"
    QPushButton* Button2 = nullptr; // "取消"

public slots:
    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
};
