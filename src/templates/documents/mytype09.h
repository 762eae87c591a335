#pragma once
// "凭证列表": the document list of one form id. The headers of the form's documents dated
// within a date window (and, when asked, every unconfirmed one), narrowed on the client
// by a status filter; a quick search by document code; the saved query conditions. From
// it the user opens new and listed documents in the document template of the list type,
// prints one report over the listed rows or one per listed document, and follows links.
#include "platform/widgets/DateBox.h"
#include "templates/frame/TemplateFrame.h"

#include <QDate>

class QAction;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace Ui {
class Ttype09;
}

class Ttype09 : public TemplateFrame {
    Q_OBJECT
public:
    Ttype09();
    ~Ttype09() override;

    // The form type of the listed documents for a list type: 9 -> 5, 15 -> 8, 17 -> 16,
    // anything else 0.
    static int docFormTypeOf(int listType);

    // --- State --------------------------------------------------------------------------
    int DocFormType = 0;
    // 1 when the user's saved default layout gave the columns.
    bool LayoutApplied = false;

    // --- Components (from the list's layout) -----------------------------------------
    QWidget* Panel4 = nullptr; // the date window, the quick search and the filters
    zx::DateBox* datebegin = nullptr;
    zx::DateBox* dateend = nullptr;
    QLineEdit* fastdoccode = nullptr;      // "单据号"
    QCheckBox* CK_showunpost = nullptr;    // "显示所有未确认单据"
    QRadioButton* RB_current = nullptr;    // "本阶段"
    QRadioButton* RB_unpost = nullptr;     // "未确认"
    QRadioButton* RB_posted = nullptr;     // "已确认"
    QRadioButton* RB_last = nullptr;       // "未送达业务"
    QRadioButton* RB_left = nullptr;       // "后续已处理"
    QRadioButton* RB_all = nullptr;        // "所有"
    QToolButton* BT_newdoc = nullptr;      // "新单"
    QLabel*& l_recordcount = Label1;
    QAction* N_batchHeading = nullptr;     // "-以下是批量打印-"

    void Init() override;

    // The unconfirmed and confirmed status numbers of the form (an empty value reads 0).
    int preStatus() const;
    int postStatus() const;
    // The list's query for the date window and the unconfirmed-documents check box, in
    // the words of the opening query ("between" when the condition panel closes).
    QString windowQuery(bool between) const;
    // The client filter of a status button.
    QString statusFilter(const QRadioButton* button) const;

public slots:
    void RB_currentClick() { applyStatusFilter(RB_current); }
    void RB_unpostClick() { applyStatusFilter(RB_unpost); }
    void RB_postedClick() { applyStatusFilter(RB_posted); }
    void RB_lastClick() { applyStatusFilter(RB_last); }
    void RB_leftClick() { applyStatusFilter(RB_left); }
    void RB_allClick() { applyStatusFilter(RB_all); }
    // Enter in "单据号": the documents whose code is like the typed text, whatever their date.
    void fastdoccodeKeyDown();
    // "新单" and a double-click: the document template of the list type on a new or the
    // current document.
    void BT_newdocClick() { openDocument(false); }
    void dbg1DblClick() override { openDocument(true); }
    // Enter in the list opens the current document as a double-click does: the keyboard's
    // way to a listed document (the list edits nothing, so Enter looks nothing up).
    void dbg1KeyDown() override { openDocument(true); }
    // A batch entry of the print menu: one job per listed document, in list order.
    void batchPrintClick(QAction* item);
    void Action1Execute(int tag) override;

protected:
    bool initgrid() override;
    void addBuiltInActions() override;
    void conditionsClosed() override;

private:
    void initDateWindow();
    void initBatchEntries();
    void applyStatusFilter(const QRadioButton* button);
    void openDocument(bool current);
    // Re-reads the list after its query text changed: pending edits dropped, the first row
    // current, the footers summed again.
    void reread();

    Ui::Ttype09* ui = nullptr;
};
