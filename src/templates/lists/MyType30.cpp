#include "templates/lists/MyType30.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/PathTree.h"
#include "shell/Counters.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/QueryPanel.h"
#include "templates/lists/CategoryTree.h"
#include "templates/lists/TreePath.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>

namespace svc = zx::svc;

namespace {

const QString kHeaderIncomplete = QStringLiteral("主表录入数据不完整");

} // namespace

Ttype30::Ttype30() : HeaderDetailFrame(ParamPanel::Variant::Type30), Pane(this)
{
    setObjectName(QStringLiteral("Ttype30"));
    buildCategoryUi();
    usePrintButtonClick();

    // The grid: Enter stays in the cell, and neither Enter nor a double-click looks up
    // or returns anything.
    dbg1->setEnterAsTab(false);
    disconnect(dbg1, &QAbstractItemView::doubleClicked, this, nullptr);

}

// ---------------------------------------------------------------- layout

void Ttype30::buildCategoryUi()
{
    // The grid's area becomes the category tree on the left and the grid with the query
    // panel over it on the right.
    Panel4 = splitCategoryPane(dbg1, Panelquery, QStringLiteral("Panel4"), 4, TreeWidth, DesignWidth);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Change(); }); });
    // A double-click anywhere in the tree applies the chosen category, on a node or not.
    TreeView1->viewport()->installEventFilter(this);
    Panelquery->setStacked(288, 8);
    Panelquery->setOperators(QueryPanel::Operators::Fixed);

    // Bottom panel: the four filters on the left; the navigator and the counter on the right.
    Panel1->setFixedHeight(29);
    auto* bottom = static_cast<QHBoxLayout*>(Panel1->layout());
    Label1->setFixedWidth(49);
    addCategoryFilters(Panel1, bottom, 0);
    connect(RB_left, &QRadioButton::clicked, this, [this] { run([this] { RB_leftClick(); }); });
    connect(RB_all, &QRadioButton::clicked, this, [this] { run([this] { RB_allClick(); }); });

}

// ---------------------------------------------------------------- Init

void Ttype30::Init()
{
    initHeaderDetailWindow();
    initButtonRights();
    initOpenerLists();
    initDefinitions();
    client_dttable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    applyQueryForm();
    applyGridOperations();
    initSavedQueries();
    initPrintMenu();
    initTableKey();
    openCategories(conn(), FormId);
    initCaption();
    initLinks();

    BaseSQL = QStringLiteral("select * from ") + gformTable(QStringLiteral("dttable"))
        + QStringLiteral(" where 1=1 ");
    appendAccessFilter();
    client_dttable->setConnection(&conn());

    beginHeaderPanel();
    dbg1->clearColumns();
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() == 0) {
            Panel3->addDefinition(conn());
            continue;
        }
        buildDefaultColumn();
        // By name: the handler is in place for every load of the rows.
        if (data_gfield->fieldByName(QStringLiteral("calcuField"))->asInteger() == 1
            || data_gfield->fieldByName(QStringLiteral("sumfield"))->asInteger() == 1)
            client_dttable->onFieldChange(data_gfield->fieldByName(QStringLiteral("fieldid"))->asString(),
                                          [this](zx::Field& f) { client_DTChange(f); });
    }
    openHeaderRecord();
    if (mainform)
        mainform->gridvisible(dbg1, FormId);

    if (!PresetValues.isEmpty()) {
        QString conditions;
        for (int i = 0; i < PresetFieldList.size(); ++i) {
            const QString value = PresetValueList.value(i);
            if (zx::Field* f = client_hdtable->findField(PresetFieldList.at(i)))
                f->setAsString(value);
            // A preset filters the rows whether or not the header shows its field.
            conditions += presetCondition(PresetFieldList.at(i), value);
        }
        load(BaseSQL + conditions, true);
        // A picker with a single row returns it at once, however the lookup began.
        if (client_dttable->recordCount() == 1 && shown(BT_return) && TargetData) {
            BT_returnClick();
            return;
        }
    }

    Ready = true;
    addTaskButton(gformText(QStringLiteral("formname")), QString());
    show();
}

void Ttype30::initButtonRights()
{
    applyFormRights();
}

QString Ttype30::linkQuery() const
{
    return profileLinkQuery();
}

void Ttype30::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm, ActionCardGrid, ActionDelete});
}

void Ttype30::showEvent(QShowEvent* event)
{
    HeaderDetailFrame::showEvent(event);
    if (!event->spontaneous())
        run([this] { FormShow(); });
}

bool Ttype30::eventFilter(QObject* watched, QEvent* event)
{
    if (TreeView1 && watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Taken here whole: the tree's own handling would report only a double-click on
        // the text of a node.
        run([this] { TreeView1DblClick(); });
        return true;
    }
    return HeaderDetailFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the category tree

void Ttype30::FormShow()
{
    const QSignalBlocker quiet(TreeView1);
    buildCategoryTree();
    TreeView1->setCurrentItem(nullptr);
}

void Ttype30::TreeView1Change()
{
    chooseCategory(TreeView1->currentItem());
}

QString Ttype30::headerQuery() const
{
    return BaseSQL + linkConditions();
}

void Ttype30::load(const QString& sql, bool toFirst)
{
    ReadyOff off(*this);
    zx::tpl::openWith(*client_dttable, conn(), sql);
    if (toFirst)
        client_dttable->first();
    initKeyFields();
    dtTableAfterScroll();
}

void Ttype30::TreeView1DblClick()
{
    if (!headerChecked(kHeaderIncomplete))
        return;
    load(headerQuery() + chosenCondition().value_or(QString()), true);
}

void Ttype30::RB_leftClick()
{
    if (!headerChecked(kHeaderIncomplete))
        return;
    load(headerQuery() + unassignedRows(), true);
}

void Ttype30::RB_allClick()
{
    if (!Ready || !headerChecked(kHeaderIncomplete))
        return;
    load(headerQuery(), true);
}

void Ttype30::client_HDChange(zx::Field&)
{
    if (!Ready)
        return;
    load(BaseSQL + QStringLiteral(" and 1=2 "), true);
    RB_child->setChecked(true);
}

void Ttype30::client_hdtableAfterInsert()
{
    if (Ready)
        HeaderDetailFrame::client_hdtableAfterInsert();
}

// ---------------------------------------------------------------- detail rows

QString Ttype30::newDetailRowId()
{
    const QString id = zx::svc::rowidFromProc(conn());
    zx::tree::requireSegmentId(*client_dttable, id);
    return id;
}

void Ttype30::client_dttableAfterInsert()
{
    HeaderDetailFrame::client_dttableAfterInsert();
    ReadyOff off(*this);
    // In every mode, so that the row leaves "未分配" at the next load.
    fileUnderChosen(*client_dttable);
}

void Ttype30::client_DTChange(zx::Field& field)
{
    if (!Ready)
        return;
    // Compared with the value this change replaced, whatever was posted or cancelled
    // before it: an amount always follows the quantity the row now holds.
    const QVariant before = field.priorValue();
    const zx::FieldType type = field.dataType();
    if (type == zx::FieldType::Bcd) {
        if (before.toDouble() == field.asFloat())
            return;
    } else if (zx::Field::text(field.def(), before) == field.asString()) {
        return;
    }
    if (type == zx::FieldType::Bcd && field.isNull())
        field.setAsFloat(0); // comes back here, finds nothing changed and returns
    // The cursor stays on this record, wherever a local sort moves it when it is posted.
    const qint64 record = client_dttable->bookmark();
    client_dttable->checkBrowseMode();
    mainform->calctotal(caller(), field.fieldName(), svc::Side::Detail);
    client_dttable->checkBrowseMode();
    if (client_dttable->bookmark() != record)
        client_dttable->gotoBookmark(record);
    dbg1->refreshFooter();
}

void Ttype30::BT_ADDClick()
{
    if (!shown(BT_ADD) || !TreeView1->currentItem())
        return;
    if (!headerChecked(AddRefused))
        return;
    if (client_dttable->isActive())
        client_dttable->append();
}

void Ttype30::BT_DelClick()
{
    // No question and no header check: the grid's own delete is the one that asks.
    if (client_dttable->isActive() && client_dttable->rowCount() > 0)
        client_dttable->deleteRecord();
}

void Ttype30::BT_cancelClick()
{
    if (client_dttable->isActive())
        client_dttable->discardEdit();
}

// ---------------------------------------------------------------- query panel, lookups, return

void Ttype30::BT_findClick()
{
    if (!headerChecked(QueryRefused))
        return;
    if (Panelquery->isHidden()) {
        ListFrame::BT_findClick();
        return;
    }
    // A refused condition leaves the rows with their edits and the mode as they were.
    const QString sql = closeQueryPanel(*client_dttable, headerQuery());
    ReadyOff off(*this, true);
    // Shows the mode without loading by it.
    RB_all->setChecked(true);
    zx::tpl::openWith(*client_dttable, conn(), sql);
    initKeyFields();
    dtTableAfterScroll();
}

void Ttype30::dbg1EditButtonClick()
{
    const QString field = dbg1->selectedField();
    mainform->emptyrefdata(caller(), field, svc::Side::Detail);
    mainform->ButtonClick(caller(), field, svc::Side::Detail, svc::ByButton::Button, dbg1);
}

void Ttype30::BT_returnClick()
{
    if (!shown(BT_return) || !client_dttable->isActive())
        return;
    mainform->returnClick(client_dttable, dbg1, svc::returnTargetOf(*this));
    close();
}
