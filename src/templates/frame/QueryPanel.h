#pragma once
// The query panel of the list and tree templates: condition rows on the form's fields
// (left), the user's saved condition sets of the form (right), and buttons to add and
// delete a row and to save the rows under a name. The window that owns it opens and
// closes it; on closing, the window re-queries its list with these rows.
#include <QFrame>

class QPushButton;
class QSplitter;

namespace zx {
class Connection;
class DataGrid;
class DataSet;
} // namespace zx

class QueryPanel : public QFrame {
    Q_OBJECT
public:
    explicit QueryPanel(QWidget* parent = nullptr);

    // Which operators the "条件" column offers.
    enum class Operators {
        PerRow,      // the list for the data type of the row under the cursor
        Fixed,       // always "匹配", "=", ">", "<", "<=", ">="
        ByChooser,   // emptied for a new row, set by the field chooser for the field it fills
        FirstChosen, // set by the field chooser for the first field it fills, then kept
    };

    // The document list and the query templates carry the same panel; what differs
    // between them is a row of their frame's table. Closing the panel is the host
    // window's business.
    struct HostTraits {
        bool shownAtOpening = false; // the panel covers the grid when the window opens
        int headFlag = 0;            // the field level the field chooser offers
        Operators operators = Operators::PerRow;
        bool inert = false;          // only the host's "查询" and "删除条件" work: the other
                                     // buttons, the chooser and the saved sets do nothing,
                                     // conditions are typed in
    };
    // Applies the host's row (head flag, operator rule, inertness). The panel's
    // visibility is the host's to set from shownAtOpening.
    void setHost(const HostTraits& host);
    // The condition grid above the saved sets (`conditionHeight` pixels high) instead of
    // beside them, with narrower columns; and the operator rule.
    void setStacked(int conditionHeight, int handleWidth);
    void setOperators(Operators rule);
    Operators operators() const { return m_operators; }

    // Written by the window before openConditions().
    int FormId = 0;
    int FormType = 0;
    int HeadFlag = 0;   // the side of the form whose fields the field chooser offers
    QString UserName;   // saved sets belong to the user name

    zx::DataGrid* dbgleft = nullptr;     // the condition rows
    QSplitter* Splitter1 = nullptr;
    zx::DataGrid* dbgright = nullptr;    // "预存条件": the saved sets
    QFrame* Panel3 = nullptr;
    QPushButton* BT_queryadd = nullptr;  // "增加条件"
    QPushButton* BT_querydel = nullptr;  // "删除条件"
    QPushButton* BT_querysave = nullptr; // "保存条件"

    // The condition rows (columns of _sysquerydetail) and the saved set names (_sysquery).
    zx::DataSet* client_querytable = nullptr;
    zx::DataSet* client_queryInit = nullptr;

    // The user's saved sets of the form, and no condition row yet.
    void openConditions(zx::Connection& conn);

public slots:
    void BT_queryaddClick();
    void BT_querydelClick();
    void BT_querysaveClick();
    void dbgleftColumns3EditButtonClick();
    // The operator list of the current row follows its field's data type.
    void data_querytableAfterScroll();
    // Loads the saved set under the cursor in place of the rows being edited.
    void dbgrightDblClick();

private:
    void fitOperatorColumn();
    Operators m_operators = Operators::PerRow;
    bool m_inert = false;
};
