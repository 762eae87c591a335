#pragma once
// What the main window's lookup, clearing, formula and link services know of the window
// that calls them (Caller), and what a picker's return knows of the window it returns
// into (ReturnTarget). The templates build a Caller from their own slots and pass it with
// the values of the one call: the field, the side it is on, how the lookup was opened.
#include <QString>
#include <QtGlobal>

class QWidget;

namespace zx {
class DataSet;
class FormTemplate;
} // namespace zx

namespace zx::svc {

struct FormulaChain;

// How many tables the calling form edits: its lookups are read from that many records.
enum class Structure { Single = 1, HeadDetail = 2, ThreeTables = 3 };

// The record a field is on: the header, the detail rows, the sub-detail rows. A
// single-table form shows its header records in its grid: there Detail stands for a cell
// of that grid (the field's grid control type) and Head for an editor of the record.
enum class Side { Head = 0, Detail = 1, SubDetail = 2 };

// How a lookup was opened: by Enter in the field, or by its ellipsis button (a link opens
// its list as by the button). It decides where the caller's focus goes after a return.
enum class ByButton : quint8 { Enter = 0, Button = 1 };

struct Caller {
    Structure structure = Structure::Single;
    int formId = 0;
    // Its records (nullptr where the window has none).
    zx::DataSet* head = nullptr;
    zx::DataSet* detail = nullptr;
    zx::DataSet* third = nullptr;
    // Its gfield rows: of the header and detail fields, and of the sub-detail form.
    zx::DataSet* fieldDefs = nullptr;
    zx::DataSet* subDetailFieldDefs = nullptr;
    // Whether a picker or a link's list may return values into its records, and the
    // text-entry window change one.
    bool editable = false;
    // What a link hands on besides the records: the datasets that read the window's rows
    // (an operation reads them again), the record the link's list returns into (the
    // header or the detail row) and the grid that shows it (null: header editors).
    zx::DataSet* headQuery = nullptr;
    zx::DataSet* detailQuery = nullptr;
    zx::DataSet* thirdQuery = nullptr;
    Side returnSide = Side::Head;
    QWidget* grid = nullptr;
    // The window's formula chain (shell/Formula.h), which the formulas its fields' change
    // handlers compute again run in.
    FormulaChain* formulas = nullptr;

    // The definitions a side's fields are found in: the sub-detail form's for the sub-detail.
    zx::DataSet* fieldDefsOf(Side side) const { return side == Side::SubDetail ? subDetailFieldDefs : fieldDefs; }
};

// Where a picker's chosen rows go: what the lookup or link that opened it wrote into it.
struct ReturnTarget {
    zx::DataSet* data = nullptr;   // the caller's record(s) receiving the values
    QString sourceFields;          // ';'-list: the picker's fields whose values go back
    QString targetFields;          // ';'-list: the caller's fields receiving them, place by place
    zx::DataSet* fieldDefs = nullptr; // the caller's gfield rows: the focus moves on among its editors
    QWidget* grid = nullptr;          // the caller's grid: the focus moves on along its columns instead
    ByButton byButton = ByButton::Enter;
};

// The return target a picker's opener wrote into its public fields.
ReturnTarget returnTargetOf(const zx::FormTemplate& picker);

} // namespace zx::svc
