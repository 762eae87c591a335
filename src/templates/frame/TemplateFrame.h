#pragma once
// The frame that the document, query and operation templates share around their own
// content: the strip button, the size toggle, closing, the grid menu, the print menu with
// the report design and the Excel export, and the link menu. It is the list frame's
// window with what differs per template read from one table (Traits), and it carries
// what the document templates build on: the header panel host, the status display of
// the current document, the lookup, formula, sum and key-filter handlers of the panel and
// the grids, and an Init that shows its error and frees the window when a step fails.
#include "templates/frame/DocumentHost.h"
#include "templates/frame/DocumentModel.h"
#include "templates/frame/FieldPanel.h"
#include "templates/frame/ListFrame.h"
#include "templates/frame/QueryPanel.h"
#include "templates/frame/TemplateKind.h"

#include <QColor>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

class TemplateFrame : public ListFrame, public doc::DocumentHost {
    Q_OBJECT
public:
    // Which datasets the window frees first when it closes.
    enum FreedData { FreeHead = 1, FreeDetail = 2, FreeThird = 4 };
    enum class Excel { Command, Disabled, None };
    enum class StripCaption { FormName, FormNameDocCode, FormNameList, FileQuery };
    enum class CanEdit { Editable, Never, Always };
    // What the lines' grid of an editable document may do: every operation whenever its
    // status is shown (the opening keeps what the rights gave), or every one at opening and
    // afterwards what the row buttons and "保存" allow.
    enum class LineOperations { All, ButtonsAfterOpening };

    // What differs between the templates' frames; a row names what its template has, the
    // rest keeps these defaults.
    struct Traits {
        TemplateKind kind;
        int formType = 0;                  // the form type the template serves
        bool gridMenu = false;             // dbg1 offers the grid menu
        int gridHeadFlag = 0;              // gfield.headflag behind dbg1's columns
        bool freezeLastColumn = false;     // "表格冻结" also on the last column
        bool printDesign = false;          // "打印设计"
        Excel excel = Excel::None;         // "转excle"
        bool links = false;                // link menu and link actions
        StripCaption caption = StripCaption::FormName;
        int freed = FreeHead;              // FreedData flags
        bool listTypeForDialogs = false;   // the dialogs get ListType as the form type
        // Link arguments (Tmainform.linkClick).
        bool linkDetail = false;           // DetailData and DetailQuery passed
        bool linkThirdQuery = false;       // ThirdQuery passed
        zx::svc::Side returnSide = zx::svc::Side::Head; // where a link's returned values go
        CanEdit canEdit = CanEdit::Never;
        bool linkGrid = false;             // dbg1 passed as the caller's grid
        bool panel = false;                // the window has the header or parameter panel
        bool detailGrid = false;           // dbg1 shows client_dttable (else the header rows, or nothing)
        bool printButton = true;           // "打印" (the operation and the stored files print nothing)
        // How many tables its lookups and clearing read.
        zx::svc::Structure structure = zx::svc::Structure::HeadDetail;
        // A document's tables: its header alone (1), with its lines (2), and with sub-lines
        // under each line (3); 0 for the templates that are no document.
        int docTables = 0;
        LineOperations lineOperations = LineOperations::All;
        LockedKeys lockedLineKeys = LockedKeys::All; // what a locked document's lines take typed
        bool cellClears = false;           // a cell typed into clears the fields that depend on its column
        bool keysFromProcedure = false;    // new lines' keys come from the database procedure GetXXXX
        // The condition panel: its row for this template, none where "查询" is not the
        // panel's (the documents, the operation and the file templates).
        std::optional<QueryPanel::HostTraits> conditionPanel{};
    };
    static const Traits& traits(TemplateKind kind);
    const Traits& traits() const { return traits(m_kind); }
    TemplateKind kind() const override { return m_kind; }
    bool isDocument() const { return isDocumentKind(m_kind); }
    // A document with lines under its header (two- and three-table), and one with sub-lines
    // under each line (three-table).
    bool hasDetailLines() const { return traits().docTables >= 2; }
    bool hasSubDetail() const { return traits().docTables >= 3; }

    // With `setupForm` the window's fixed parts come from its Designer form (the two-table
    // and three-table documents); otherwise the frame builds them.
    explicit TemplateFrame(TemplateKind kind, const FormSetup& setupForm = {});
    ~TemplateFrame() override;

    // --- Components the templates share ---------------------------------------------
    zx::DataSet* client_dttable = nullptr;      // detail rows, result rows
    zx::DataSet* client_detailtable = nullptr;  // sub-detail rows (type 8)
    zx::DataSet* data_detailgfield = nullptr;   // the sub-detail form's definitions (type 8)
    zx::DataGrid* dbg2 = nullptr;               // the sub-detail grid, made by type 8
    FieldPanel* Panel3 = nullptr;               // header or parameter panel
    QLabel* statusLable = nullptr;              // the document's status text
    QLabel* Label2 = nullptr;                   // the creator and confirmer line
    QToolButton* BT_postdata = nullptr;         // "确认"
    QToolButton* BT_adddoc = nullptr;           // "新单"
    QToolButton* BT_deldoc = nullptr;           // "删单"

    // --- Document state ---------------------------------------------------------------
    // The visibility the rights gave the buttons when the window opened, by button name
    // ("BT_add", "BT_DEL", "BT_save", "BT_cancel", "BT_adddoc", "BT_deldoc", "BT_postdata";
    // the row buttons BT_ADD and BT_Del carry the document windows' names "BT_add" and
    // "BT_DEL" as their object names).
    QHash<QString, bool> Rights;
    bool RightModify = true;
    // Sum pairs of _sysmasterdetail: the sum of detail column i over the lines goes into
    // header column i (and of sub-detail column i over a line's sub-lines into that line's
    // column i); the shorter list counts.
    QString DetailSumText;
    QStringList DetailSumFields;
    QStringList MasterSumFields;
    QStringList SUBDetailSumFields;
    QStringList SUBMasterSumFields;
    // The table of the sub-detail rows (the sub-detail form's hdtable).
    QString DetailTableName;
    // Colours of the window's panel and columns.
    QColor FooterColor;
    QColor KeyInputColor;
    QColor ReadOnlyColor;

    // The command button of that name (document names, see Rights), null when absent.
    QToolButton* button(const QString& name) const;
    // Records the buttons' visibility as the rights (and RightModify from Editable).
    void recordRights();

    // --- Status ----------------------------------------------------------------------
    // The status display of the current header row (client_hdtable's after-scroll).
    // With no header row (deleted, or gone meanwhile) nothing may be entered: no status
    // text, the document's commands hidden until "新单" or a step to a real document.
    void client_hdtableAfterScroll();
    // The status of the current header row: no text and not editable without a row, none
    // for a status the form's two numbers give no name.
    std::optional<doc::DocStatus> currentStatus() const;
    // The status part of the display: the text, Editable, the document's buttons from
    // the rights and the grids' operations.
    void showStatus(const doc::DocStatus& status) override;
    // Whether the document may be edited: the header editors and the grids follow, so a
    // locked document takes no change through any editor, drop-down, calendar or box.
    void setEditable(bool on);
    // The status step at the end of opening, which is not the after-scroll display:
    // type 5 gives an unconfirmed document all four grid operations and Editable whatever
    // the show flags said; a locked document of either type gets none.
    void applyOpeningStatus();
    // The report entries of the print menu: offered only while a document is shown.
    void showPrintEntries();
    // The creator line of the current header row.
    void showCreatorLine() override;
    // Reloads the detail rows (and sub-detail rows) of the current header row; a new
    // document has none.
    void reloadDetails() override;
    // The sub-detail grid shows the rows of the current detail row (type 8).
    void followDetailRow() override;
    // The current header row's text of a column ("" without a row or column).
    QString headText(const QString& column) const override;
    // The log row of the current document.
    void writeLog(doc::LogEvent event) override;
    // The current header row as stored, after a save whose procedure wrote into it: its
    // values are taken as stored, not as changes. Nothing when changes are pending.
    void rereadHeaderRow() override;

    // --- The rest of what the document commands use (doc::DocumentHost) -----------------
    zx::Connection& connection() const override { return conn(); }
    QWidget* messageParent() override { return this; }
    zx::DataSet* header() const override { return client_hdtable; }
    zx::DataSet* lines() const override { return client_dttable; }
    zx::DataSet* subLines() const override { return client_detailtable; }
    zx::DataSet* definitions() const override { return data_gfield; }
    zx::DataSet* subLineDefinitions() const override { return data_detailgfield; }
    int formId() const override { return FormId; }
    QString formText(const QString& column) const override { return gformText(column); }
    SumPairs sumPairs() const override;
    QString docCode() const override { return DocCode; }
    void setDocCode(const QString& code) override { DocCode = code; }
    bool handlersOn() const override { return Ready; }
    void setHandlersOn(bool on) override { Ready = on; }
    // The current header row with its lines and status, read together: also while the
    // handlers are off, since a command that asks for it needs the window whole.
    void showCurrentDocument() override;

    // --- What the document windows share -----------------------------------------------
    // The list the document belongs to, when it is still open.
    bool hasList() const;
    // "向前" and "向后" step in the list's order: its current row moves one back or forward
    // (it stays on its first or last row), so the list shows the document the window
    // steps to. False without a list; else `code` is the code of the list's row.
    bool stepList(int direction, QString& code);
    // "清单": the recorded list comes to the front; else a new list of `listType` for the
    // form opens through the opener factory and is recorded.
    void showDocumentList(int listType);
    // The defaults of a new header row: today's date, "新单" and the form's initial values
    // ("@date", "@datetime", "@user"; a value naming a header column assigns nothing).
    void applyHeaderDefaults();
    // A new row's key from GetXXXX into `field`; a row that cannot get one could never be
    // saved or deleted again, so it is cancelled and the error goes on.
    void issueRowId(zx::DataSet* ds, const QString& field);

    // --- Lookups and editor events -----------------------------------------------------
    // What the header or parameter panel uses of this window: its header record and
    // definitions, colours, connection and lines' grid, and its handlers below.
    FieldPanel::Host panelHost();
    // The window's record for the shell's services: its structure, its sub-detail form's
    // definitions, whether values may be returned into it, and what its links hand on,
    // as its row of the table says.
    zx::svc::Caller caller() const;
    enum class Trigger { HeadButton, HeadEnter, DetailButton, DetailEnter, ThirdButton, ThirdEnter };
    // Runs the template's lookup for the field: the steps before, the clearing of the
    // dependent fields and the lookup service, as the template's row of the table says.
    void lookup(Trigger trigger, const QString& fieldId);
    // Typed characters in a header editor (tag: the editor's Tag).
    void HDKeyPress(int tag, QChar& c) const;
    // Keys in a header lookup editor before the lookup: true drops the key.
    bool HDKeyDownFilter(int key) const;
    // Leaving a header editor whose text the user changed.
    void HDExit(const QString& fieldId);
    // A changed parameter clears the parameters that depend on it (types 18 and 38).
    void parameterChanged(const QString& fieldId);
    // The three-table document's sub-detail grid: over client_detailtable, with the key
    // filter of the detail grid and the sub-detail lookups on its edit button and Enter.
    void attachSubDetailGrid(zx::DataGrid* grid);
    // A code typed into a lookup cell of the lines is looked up as Enter looks it up.
    void lookUpCell(const QString& field) override;
    int gridHeadFlag() const override { return traits().gridHeadFlag; }
    // Typed characters in the detail or sub-detail grid.
    void dbg1KeyPress(QChar& c) const;
    void dbg1Columns0UpdateData() override;
    // Formula fields and sums carried up, for a changed header, detail or sub-detail field.
    void client_HDChange(zx::Field& field) override;
    void client_DTChange(zx::Field& field);
    // The formulas that depend on a line's field, then `carry` (its sums into the record
    // above); an entry whose result or sum cannot be kept is refused whole.
    void calcOrRefuse(zx::Field& field, zx::svc::Side side, const std::function<void()>& carry);
    void client_detailChange(zx::Field& field);
    // The sum pairs carried up again, for rows that changed as a set (a row deleted, a
    // new row or an edit cancelled) where no summed field changed: the detail sums into
    // the header; the current detail row's sub-detail sums into it.
    void carryHeaderSums();
    void carrySubDetailSums();
    // Every pair once more, sub-detail into every detail row first, before a save
    // writes: a stored header sum is the sum of its stored lines.
    void carrySums() override;
    // --- Frame handlers -----------------------------------------------------------------
    void FrosenClick() override;
    void GridshowchangeClick() override;
    void GridcontrolClick() override;
    void printdesignClick() override;
    void PopupMenuItemsClick(QAction* item) override;
    void dbg1EditButtonClick() override;
    void dbg1KeyDown() override;
    void hdtable1AfterScroll() override;
    void rowCountChanged() override;

    // --- Condition panel (the document list and the query templates) ------------------
    // Init's set-up of the panel: the template's row of it, the user's saved sets of the
    // form under the dialogs' form type, an empty condition list, shown at opening where
    // the row says so.
    void initConditionPanel();
    // "查询": shows the panel; when it is shown, hides it and applies the conditions
    // (conditionsClosed).
    void BT_findClick() override;

    // The saved default layout on dbg1, for the definitions the template's grid shows.
    bool initgrid() override;
    // Runs the template's Init steps; when one fails the error is shown, no strip button
    // is made and the window is closed and freed. True when every step ran.
    bool runInit(const std::function<void()>& steps);
    // The caption of the strip button; the document templates call it again for every
    // document they show.
    void updateTaskCaption() override;
    // "formid_formname code", a document window's caption.
    QString documentTitle(const QString& code) const;
    // The detail row counter ("3 / 5") of the two-table and three-table documents; a new
    // row not yet posted counts among the rows.
    void showRowPosition() override;

protected:
    // What closing the condition panel does in this template; nothing by default.
    virtual void conditionsClosed() {}
    QString taskCaption() const override;
    void closeEvent(QCloseEvent* event) override;
    void client_hdtableAfterInsert() override {}

    // The form type the dialogs and the report dialog get (ListType for the document list).
    int dialogFormType() const;
    // The link service for the row data_linktable is on; `withDetail` false leaves out
    // the detail records (the three-table document's actions).
    void runLink(bool withDetail = true);
    // Runs a grid dialog's opener with the form type the dialogs get.
    void withDialogFormType(const std::function<void()>& open);

private:
    void buildDocumentParts(bool fromForm);
    // The change handlers of the formula fields: of the lines and of the header fields
    // the panel shows, from data_gfield; of the sub-lines, from data_detailgfield.
    void watchFormulaFields();
    void watchSubLineFormulas();
    QList<int> m_headerFormulaHandlers;
    QList<int> m_lineFormulaHandlers;
    QList<int> m_subLineFormulaHandlers;

    TemplateKind m_kind;
};
