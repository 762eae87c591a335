#pragma once
// The frame shared by the list and tree templates: a window that builds itself for one
// form id from the metadata, with an editable grid over the form's table, a tool bar,
// a hidden query panel, and the print menu, link menu and keyboard actions that the
// metadata fills.
//
// Init() is a sequence of numbered steps, each its own virtual method, so that a
// template can run them in its own order, change one, or add its own. The single-table
// list runs them as written; the other templates override what differs.
#include "platform/widgets/FormTemplate.h"
#include "shell/Caller.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QKeySequence;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;
class QueryPanel;
class TypedCodes;

namespace zx {
class Connection;
class DataEditor;
class DataGrid;
class DataSet;
class Field;
class GridColumn;
} // namespace zx

namespace zx::svc {
struct DefaultValueOptions;
struct FormulaChain;
}

class ListFrame : public zx::FormTemplate {
    Q_OBJECT
public:
    // The window's design size and place, where Init step 1 and the size toggle put it.
    static constexpr int DesignWidth = 721;
    static constexpr int DesignHeight = 524;
    static constexpr int DesignTop = 100;
    static constexpr int DesignLeft = 120;

    // Tags of the built-in actions; they share the number space of _sysfunclink.sortid.
    static constexpr int ActionMetaForm = 9802; // "ctrl+ALT+F12", full rights only
    static constexpr int ActionDelete = 9803;   // "ctrl+D"
    static constexpr int ActionRequery = 9804;  // "F5"
    static constexpr int ActionCardGrid = 1111; // "ctrl+F11", tree templates

    ListFrame();
    ~ListFrame() override;

    // Builds the fixed parts of a window from its Designer form (its setupUi).
    using FormSetup = std::function<void(QWidget*)>;

    // --- Components -----------------------------------------------------------------
    QFrame* Panel2 = nullptr;        // top panel holding the tool bar
    QWidget* ToolBar1 = nullptr;
    QToolButton* BT_exit = nullptr;   // "退出"
    QToolButton* BT_ADD = nullptr;    // "增加"
    QToolButton* BT_Del = nullptr;    // "删除"
    QToolButton* BT_find = nullptr;   // "查询"
    QToolButton* BT_save = nullptr;   // "保存"
    QToolButton* BT_cancel = nullptr; // "取消"
    QToolButton* BT_print = nullptr;  // "打印": drops printmenu
    QToolButton* BT_link = nullptr;   // "链接": drops linkmenu
    QToolButton* BT_return = nullptr; // "返回": shown by lookup and link openers
    zx::DataGrid* dbg1 = nullptr;
    QFrame* Panel1 = nullptr;         // bottom panel
    QLabel* Label1 = nullptr;         // the record counter
    QueryPanel* Panelquery = nullptr; // over the grid's area, hidden at first

    // The form's table: its query (data_hdtable's text) and the records the user edits.
    zx::DataSet* client_hdtable = nullptr;
    zx::DataSet* data_gform = nullptr;     // the form's gform row
    zx::DataSet* data_gfield = nullptr;    // the form's field definitions
    zx::DataSet* data_linktable = nullptr; // the form's _sysfunclink rows
    zx::DataSet* data_tablekey = nullptr;  // the _systablekey row of the form's table
    zx::DataSet* AQ_init = nullptr;        // report names

    QMenu* gridmenu = nullptr;
    QAction* N_frozen = nullptr;      // "表格冻结"
    QAction* N_frozenFree = nullptr;  // "表格解除冻结"
    QAction* N_gridshow = nullptr;    // "显示格式调整"
    QAction* N_gridcontrol = nullptr; // "显示格式管理"
    QMenu* printmenu = nullptr;
    QAction* N_printdesign = nullptr; // "打印设计"
    QAction* N_excel = nullptr;       // "转excle"
    QMenu* linkmenu = nullptr;
    // Fills the screen's work area, or puts the window back to its design size and place:
    // what a double-click on the caption does on the original platform.
    QAction* AC_fill = nullptr;       // "最大化/还原"

    // --- State --------------------------------------------------------------------------
    QStringList SourceFieldList;
    QStringList TargetFieldList;
    QStringList PresetValueList;
    QStringList PresetFieldList;
    // The data slots handed to the shell's services.
    QPointer<zx::DataSet> HeadData;
    QPointer<zx::DataSet> DetailData;
    QPointer<zx::DataSet> ThirdData;
    // This window as the shell's lookup, clearing, formula and link services see it, read
    // from its slots as they are now: they change while it is open and go when it closes.
    // The single-table list's; the header-detail and the document frames have their own,
    // which their handlers pass. Not virtual: the list's own handlers pass the list's,
    // whichever template runs them.
    zx::svc::Caller caller() const;
    // Set once the window is ready; cleared while a new row takes its defaults.
    bool Ready = false;
    // Ready off for the time a command writes values that must not recompute, and back to
    // what it was (or to `after`) when the command ends, however it ends.
    struct ReadyOff {
        explicit ReadyOff(ListFrame& w) : ReadyOff(w, w.Ready) {}
        ReadyOff(ListFrame& w, bool after) : w(w), after(after) { w.Ready = false; }
        ~ReadyOff() { w.Ready = after; }
        ReadyOff(const ReadyOff&) = delete;
        ReadyOff& operator=(const ReadyOff&) = delete;
        ListFrame& w;
        bool after;
    };
    // The table's query without any filter: "select * from <hdtable> where 1=1 ".
    QString BaseSQL;
    struct Enabled {
        bool add = false;
        bool del = false;
        bool save = false;
        bool cancel = false;
    } SavedEnabled;
    QList<QPointer<QAction>> LinkActions;
    bool LayoutLoaded = false;
    // False for a read-only form: whether a lookup may return into this window's rows.
    bool Editable = false;
    int FilledTop = 0;
    int FilledLeft = 0;

    // The connection all datasets of the window use (the main window's CN_main).
    zx::Connection& conn() const;

    // gform columns of the form's row ("" / 0 for a null or a missing row).
    QString gformText(const QString& column) const;
    int gformInt(const QString& column) const;
    // The table the gform column names ("hdtable", "dttable"), fit for SQL text; a blank or
    // unusable name throws, saying which form and which column.
    QString gformTable(const QString& column) const;
    // A window built from the form's row: without one it throws, saying the form is not defined.
    void requireDefinition() const;

    // The database's single quote ends nothing a user typed: identifiers from metadata are
    // checked, values quoted (used by step 9, exposed for the templates' own queries).
    static QString presetCondition(const QString& field, const QString& value);
    // " and <source field> like '<SeekText>%'" for the source field paired with SeekField
    // in the link's field lists; empty without a seek text or a pair.
    QString seekCondition() const;

public slots:
    // --- Window group
    void BT_exitClick();
    // Fills the work area, or restores the design size when the window fills it already.
    void captionDoubleClick();
    virtual void hdtable1AfterScroll();
    // a row posted, cancelled or deleted, or rows read in the background: the counter follows
    virtual void rowCountChanged();

    // --- Lookup group
    virtual void dbg1EditButtonClick();
    virtual void dbg1KeyDown();
    virtual void dbg1Columns0UpdateData();

    // --- Return group
    virtual void dbg1DblClick();
    virtual void BT_returnClick();

    // --- Grid menu group
    virtual void FrosenClick();
    void FrosenFreeClick();
    virtual void GridshowchangeClick();
    virtual void GridcontrolClick();

    // --- Print menu and Excel export
    virtual void printdesignClick();
    virtual void PrintMenuItemsClick(QAction* item);
    // What shaped the rows a print of this window prints, in words; "" by default.
    virtual QString printedConditions() const { return {}; }
    void excleOUTClick();

    // --- Links and actions
    virtual void PopupMenuItemsClick(QAction* item);
    virtual void Action1Execute(int tag);

    // --- Query panel
    virtual void BT_findClick();

    // --- Template buttons (the templates give them their behaviour)
    virtual void BT_ADDClick() {}
    virtual void BT_DelClick() {}
    virtual void BT_saveClick() {}
    virtual void BT_cancelClick() {}

protected:
    // A window whose fixed parts its Designer form lays out: the frame takes its
    // components from the form by their object names (the tool bar, the grid, the panels,
    // the grid, print and link menus with their fixed entries), adds what it keeps in code
    // (actions, the query panel) and wires them as in every list.
    explicit ListFrame(const FormSetup& setupForm);
    // The child of that object name, ignoring case as the component names always did
    // (BT_ADD and BT_add name one button); null when there is none.
    template <class T>
    T* formPart(const char* name) const
    {
        return qobject_cast<T*>(findPart(QLatin1String(name)));
    }
    QObject* findPart(QLatin1String name) const;

    // Runs `update` whenever a row of `data` is posted, cancelled or deleted, so that a
    // row counter follows changes of the count that move no cursor.
    static void onCountChange(zx::DataSet& data, const std::function<void()>& update);
    // "<record number> / <records>": a new row not yet posted counts among the records.
    static QString counterText(const zx::DataSet& data);

    // After an add: the keyboard goes to the new row's first editable column, wherever it
    // was (a header combo, another column). The tree templates' record card takes it
    // when the card shows instead of the grid.
    virtual void focusNewRow();

    // --- Init steps, in their numbered order ------------------------------------------
    virtual void initWindow();           // 1: size, place and data slots
    virtual void initButtonRights();     // 2: which buttons show; the grid's operations follow
    virtual void initOpenerLists();      // 3: the opener's ';'-lists split
    virtual void initDefinitions();      // 4: gform row and field definitions
    virtual void initPrintMenu();        // 5: one item per report shown on the menu
    virtual void initTableKey();         // 6: the table's _systablekey row
    virtual void initCaption();          // 7: "<formid>_<formname>"
    virtual void initLinks();            // 8: link menu and actions, then the built-in actions
    virtual void initBaseQuery();        // 9: BaseSQL and the list's query with the opener's filters
    virtual bool initOpenAndReturn();    // 10: opens the list; false when a picker returned at once
    virtual void initSavedQueries();     // 11: the query panel's datasets
    virtual void initColumns();          // 12: saved layout, else the default columns
    virtual void initChangeHandlers();   // 13: change handlers of formula and sum fields
    virtual void initKeyFields();        // 14: the fields that identify a record on save
    virtual void initShow();             // 15: ready, strip button and show

    // Step 2's parts: every edit button shown and the form editable; the gform show flags
    // (showadd, showdel, showsave, showfind); a query-only form hides the edit buttons;
    // the grid's allowed operations from the visible buttons.
    void showEditButtons();
    void applyShowFlags();
    void applyQueryForm();
    void applyGridOperations();
    // Step 5's query of the report names on the print menu.
    virtual QString printMenuQuery() const;
    // Step 4's field query of the template.
    virtual QString fieldQuery() const;
    // Step 8's query of the form's links.
    virtual QString linkQuery() const;
    // The report and link queries of a template whose menus follow the user's profiles
    // when the user has no full rights: the reports the profiles allow, of this form and
    // form type; the links to forms the profiles open.
    QString profilePrintMenuQuery() const;
    QString profileLinkQuery() const;
    // Step 8: the built-in actions after the link actions; the tree templates add 1111.
    virtual void addBuiltInActions();
    // The built-in actions of these tags, in this order, each with its caption and key
    // (9802 only for a user with full rights).
    void addBuiltInKeys(std::initializer_list<int> tags);
    // Each tool-bar button the window has takes its key (ctrl+N 新单, ctrl+S 保存, ...),
    // unless an action holds that key already; the key shows in the button's tooltip and
    // clicks the button while it is visible and enabled (a menu button drops its menu).
    // Run once, when the window first shows, after every action of Init.
    void claimButtonKeys();
    // Step 9: the record-access conditions that BaseSQL carries (none here).
    virtual QString recordAccess() const { return {}; }
    // The action with its shortcut, unless an action of the window holds that key already:
    // one action per key, first come first served (the links in their order, then the
    // built-in actions).
    QAction* addKeyAction(int tag, const QString& caption, const QString& shortcutText);
    void claimShortcut(QAction* action, const QKeySequence& key);
    // Whether an action of the window other than `besides` holds the key.
    bool keyHeld(const QKeySequence& key, const QAction* besides) const;
    // Step 12: the saved default layout; true when one was applied.
    virtual bool initgrid();
    // Step 12: one default column from the definition data_gfield is on.
    virtual zx::GridColumn* buildDefaultColumn();
    // Step 15: the strip button's caption and hint.
    virtual QString taskCaption() const;

    // Re-queries the list, drops pending edits and keeps or leaves the cursor.
    void requery(bool toFirst);
    // Closes the query panel (the edit buttons take back the states kept in SavedEnabled)
    // and gives the query of `list` it asks for: `base` with the panel's conditions. A
    // refused condition throws once the panel is closed and before anything else changes:
    // the rows, their unsaved edits and the tree stay as they were, ready to be saved, and
    // the conditions stay in the panel to be put right.
    QString closeQueryPanel(const zx::DataSet& list, const QString& base);
    // "查询" brings the hidden condition panel up over the grid; false when it is shown
    // already, and the press is the one that closes it.
    bool showQueryPanel();
    // The column dialog and the layout dialog on this window's grid, for the field
    // definitions of `headFlag` (0 the list or header, 1 the detail rows).
    void openColumnDialog(int headFlag);
    // The tree templates' "增加下级" button beside the add button, which becomes
    // "增加同级"; its click runs `onClick` inside the command guard.
    QToolButton* addChildButton(const std::function<void()>& onClick);
    void openLayoutDialog(int headFlag);
    // The meta-form action: form 9802 with this form's formid, formname, hdtable,
    // dttable and transgroupcode.
    void runMetaForm();
    // 保存 of every list kind, one save in one order:
    //  1. writeTyped: what is being typed goes into the rows, so that the checks see them
    //     as they would be stored;
    //  2. with no row being edited and nothing pending, there is nothing to check or store;
    //  3. every required field (keyinput) of the current row and of every pending row is
    //     filled, else the first empty one is named and its row becomes current; the row
    //     being edited stays so, and 取消 or Escape still takes it back;
    //  4. the row being edited is posted;
    //  5. saveAllowed();
    //  6. applyInTransaction: the lookup codes, then one transaction.
    // A refusal at any step stores nothing and leaves every change pending, to be put right
    // and saved again. True when nothing is left to store.
    bool saveRows();
    // What the save of `rows` is told from the definitions of `side`: the formula fields
    // stored with their operands, and the fields that name a row (its required fields).
    void describeRows(zx::DataSet& rows, int side);
    // After a refused save: the first refused row still in the list becomes current.
    static void showRefusedRow(zx::DataSet& data);
    // The text in the grid's open cell and in every editor of the window bound to `rows`
    // (a record card's) written into the current row, without posting it; false when a
    // field refused a text (the error is shown).
    bool writeTyped(const zx::DataSet& rows);
    // What the list kinds' saves differ in.
    struct SaveRules {
        zx::DataSet* rows = nullptr; // what 保存 stores
        int side = 0;                // the head flag of the field definitions of those rows
        // Rows the database rejects: nothing is stored (true), or the rest are stored and
        // the rejected ones stay pending.
        bool whole = true;
    };
    // The single-table lists': client_hdtable, head flag 0, all or nothing.
    virtual SaveRules saveRules() const;
    // Step 4 of the save: false, once the window has said why, stops it.
    virtual bool saveAllowed() { return true; }
    // After a save, when the form's row asks for it (refresh_aftersave = 1), the list is
    // read again, so that values the database set show; true when it was.
    bool refreshAfterSave();
    // Writes the dataset's pending changes in one transaction. When any record is
    // rejected (or the transaction fails) it rolls back, shows "更新失败" with the
    // reasons and keeps every change pending; true when everything was saved. Not
    // `whole`: the records the database took are committed, the rejected ones reported
    // and kept pending, and the message says how many rows were saved. Either way the
    // first rejected row still in the list becomes current.
    bool applyInTransaction(zx::DataSet& data, bool whole = true);
    // Every code the rows to be saved hold in a lookup field names a row its lookup offers
    // (its filter and premises included); else the message naming the field, its row made
    // current, and false: nothing is saved.
    bool codesFound(zx::DataSet& data);
    // True when the button is set visible (whether or not the window is shown yet).
    static bool shown(const QWidget* w);
    // Before a save or a query: the grids' cell editors written, a blank row the cursor
    // appended dropped. False when a cell held a value its field refused (the error is shown).
    bool dropBlankRows();

    // The new-row handler and the change handler of the fields chosen by step 13.
    virtual void client_hdtableAfterInsert();
    // The new record's defaults: a rowid from GetXXXX, the next docitem, the initvalues
    // of every field definition with the tokens the options honour.
    void applyNewRowDefaults(const zx::svc::DefaultValueOptions& options);
    virtual void client_HDChange(zx::Field& field);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Runs a handler inside the command guard.
    void run(const std::function<void()>& command);
    // Every editable column of dbg1 runs dbg1Columns0UpdateData when a cell is typed in.
    void clearDependentsOnTyping();

    // ---- Codes typed into lookup fields (TypedCodes): looked up however the field is
    // left, as Enter looks them up.
    // The cells of `grid` whose field `isLookup` says is looked up; `lookUp` runs Enter's
    // lookup of a field of the grid's current row.
    void watchTypedCodes(zx::DataGrid* grid, const std::function<bool(const QString&)>& isLookup,
                         const std::function<void(const QString&)>& lookUp);
    // A lookup editor; `lookUp` runs its Enter's lookup.
    void watchTypedCode(zx::DataEditor* editor, const std::function<void()>& lookUp);
    // A code typed into `field` of the current row of `rows` (in `grid`, or an editor's).
    void noteTypedCode(zx::DataSet* rows, const QString& field, zx::DataGrid* grid,
                       const std::function<void()>& lookUp);
    // Before a command reads the rows: what is being typed in the window's grids and
    // editors goes in, and every code typed is looked up. False when a field refused a
    // text (the error is shown) or a picker is left open for the clerk to choose from.
    bool settleTypedCodes();
    // The typed codes' edits are dropped (取消, 删单): nothing is looked up for them.
    void forgetTypedCodes();
    // Enter's lookup of a field of dbg1's current row (dbg1KeyDown for the selected field);
    // a code typed into one of dbg1's lookup cells is looked up so.
    virtual void lookUpCell(const QString& field);
    // The head flag of the definitions behind dbg1's columns.
    virtual int gridHeadFlag() const { return 0; }

    // A record navigator's button: its move runs as a command on the rows `rows` points
    // at when it is pressed, if they are open.
    enum class Move { First, Prior, Next, Last };
    void navigateOn(QToolButton* button, zx::DataSet* const& rows, Move move);

    // A button appended to the tool bar (image: index into the main window's images).
    QToolButton* addToolButton(const char* name, const QString& caption, int image);

private:
    void buildUi(const FormSetup& setupForm);
    void buildDefaultLayout();
    void adoptForm(const FormSetup& setupForm);
    // The tool button's picture: the main window's image of that index.
    static void setButtonImage(QToolButton* b, int image);

    TypedCodes* m_typedCodes = nullptr;
    // The window's formula chain, handed in its Caller: its own, and gone with it.
    std::unique_ptr<zx::svc::FormulaChain> m_formulas;
    bool m_buttonKeysClaimed = false;
    int m_counterHandler = 0;
    int m_insertHandler = 0;
    QList<int> m_changeHandlers;
};
