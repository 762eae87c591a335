#pragma once
// "3表明细": the three-table document window. A header row of the form's hdtable keyed by
// doccode, its detail rows of DTtable keyed by rowid, and under each detail row the
// sub-detail rows of the sub-detail form's table keyed by detailrowid: a panel of header
// editors over the detail grid, and below a splitter the grid of the sub-detail rows of
// the current detail row. Sub-detail sums are carried into the detail row and detail
// sums into the header.
#include "templates/frame/DocumentFrame.h"

#include <memory>

class QSplitter;

namespace Ui {
class Ttype08;
}

class Ttype08 : public DocumentFrame {
    Q_OBJECT
public:
    Ttype08();
    ~Ttype08() override;

    // The fixed parts come from the window's form (src/forms/MyType08.ui); the frame
    // holds the shared ones under their names (Panel2, ToolBar1, BT_save, dbg1, dbg2,
    // bt_PREDOC, ...).
    QSplitter* Splitter1 = nullptr;    // dbg1 over dbg2
    // DBNavigator1: first, prior, next, last detail row.
    QWidget* DBNavigator1 = nullptr;
    QToolButton* NavFirst = nullptr;
    QToolButton* NavPrior = nullptr;
    QToolButton* NavNext = nullptr;
    QToolButton* NavLast = nullptr;
    // The sub-detail form (_sysmasterdetail.detailFormid).
    int DetailFormId = 0;

    void Init() override;

    // "增加" and "删除" act on the grid that has the focus.
    void BT_ADDClick() override;
    void BT_DelClick() override;

protected:
    void client_detailtableAfterInsert();
    void stepDocument(int direction) override;

private:
    explicit Ttype08(std::unique_ptr<Ui::Ttype08> form);
    void initRights();
    void initSubDetailForm();
    // The grid holding the keyboard focus: 1 dbg1, 2 dbg2, 0 neither.
    int focusedGrid() const;

    std::unique_ptr<Ui::Ttype08> ui;
};
