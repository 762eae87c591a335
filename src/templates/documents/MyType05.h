#pragma once
// "2表明细": the two-table document window. One header row of the form's hdtable, keyed
// by doccode, and its detail rows of DTtable keyed by rowid; a panel of header editors
// over an editable grid of the detail rows, with the document's commands.
#include "templates/documents/DocLifecycle.h"
#include "templates/documents/TemplateFrame.h"

#include <memory>

class QFrame;

namespace Ui {
class Ttype05;
}

class Ttype05 : public TemplateFrame {
    Q_OBJECT
public:
    Ttype05();
    ~Ttype05() override;

    // The fixed parts come from the window's form (src/forms/MyType05.ui); the frame
    // holds the shared ones under their names (Panel2, ToolBar1, BT_save, dbg1, Panel1, ...).
    QFrame* p_doc = nullptr;           // "向前" over "向后"
    QToolButton* bt_PREDOC = nullptr;  // "向前"
    QToolButton* bt_NEXTDOC = nullptr; // "向后"
    QWidget* Panel4 = nullptr;         // the detail row counter Label1
    zx::DataSet* data_check = nullptr; // the form's active range rules
    bool LayoutApplied = false;
    bool RightAdd = true;
    bool RightDel = true;
    bool RightSave = true;
    bool RightDelDoc = true;
    bool RightPost = true;

    void Init() override;

    // The document commands.
    void BT_adddocClick();
    void bt_PREDOCClick() { stepDocument(-1); }
    void bt_NEXTDOCClick() { stepDocument(+1); }
    void BT_findClick() override;
    void BT_ADDClick() override;
    void BT_DelClick() override;
    void BT_saveClick() override;
    void BT_cancelClick() override;
    void BT_postdataClick();
    void BT_deldocClick();
    void Action1Execute(int tag) override;

    // The list the document belongs to, when it is still open.
    bool hasList() const;

protected:
    QString fieldQuery() const override;
    bool initgrid() override;
    void client_hdtableAfterInsert() override;
    void client_dttableAfterInsert();
    void dtTableAfterScroll();

private:
    explicit Ttype05(std::unique_ptr<Ui::Ttype05> form);
    void initRights();
    void openHeader();
    void stepDocument(int direction);
    void refreshDocument();
    doc::DocumentActions actions();

    std::unique_ptr<Ui::Ttype05> ui;
};
