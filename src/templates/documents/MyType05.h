#pragma once
// "2表明细": the two-table document window. One header row of the form's hdtable, keyed
// by doccode, and its detail rows of DTtable keyed by rowid; a panel of header editors
// over an editable grid of the detail rows, with the document's commands.
#include "templates/frame/DocumentFrame.h"

#include <memory>

class QFrame;

namespace Ui {
class Ttype05;
}

class Ttype05 : public DocumentFrame {
    Q_OBJECT
public:
    Ttype05();
    ~Ttype05() override;

    // The fixed parts come from the window's form (src/forms/MyType05.ui); the frame
    // holds the shared ones under their names (Panel2, ToolBar1, BT_save, dbg1, Panel1,
    // bt_PREDOC, ...).
    QFrame* p_doc = nullptr;           // "向前" over "向后"
    QWidget* Panel4 = nullptr;         // the detail row counter Label1
    bool LayoutApplied = false;

    void Init() override;

    // "增加" and "删除" act on the detail rows.
    void BT_ADDClick() override;
    void BT_DelClick() override;
    // ctrl+D deletes the current detail row, F5 reads the document again; a link of the
    // action's sortid runs after either.
    void Action1Execute(int tag) override;

protected:
    void addBuiltInActions() override;
    void client_hdtableAfterInsert() override;
    void stepDocument(int direction) override;

private:
    explicit Ttype05(std::unique_ptr<Ui::Ttype05> form);
    // The rights come from the form's show flags, not from the user's form rights.
    void initRights();
    void refreshDocument();

    std::unique_ptr<Ui::Ttype05> ui;
};
