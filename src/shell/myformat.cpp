/*
 * Saves, lists, deletes and applies named grid layouts kept in `userformat`, and rebuilds a grid's
 * columns from one. layoutOf writes a grid's columns into the three separated texts; applyLayout
 * reads them back, index by index, and builds each column from the matching field definition
 * through addDefinedColumn. defaultLayout and applyDefaultLayout fetch the single row flagged
 * dcflag=1 for a user, form id and form type, and apply it when a template opens. The TGridFormat
 * dialog lists that user's rows in data_format, writes and flags them with bound statements inside
 * transactions, and on a double-click applies the selected row to the opener's Grid under
 * FieldDefs and HeadFlag.
 */
#include "shell/myformat.h"

#include "platform/data/DataSet.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/TextTokens.h"
#include "shell/main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The dialog's own colours for the columns it rebuilds.
zx::svc::LayoutStyle dialogStyle()
{
    // Three colours and a closing flag that is false, where templateLayoutStyle sets it true and
    // takes its colours from the session; columns rebuilt from this dialog use these fixed values
    // instead.
    return {zx::fmt::bgrColor(0xE7E7E7), zx::fmt::bgrColor(0xFFD0D0), zx::fmt::bgrColor(0xC8D0D4), false};
}

// Ends every entry of the three layout texts, the last one included: two columns give
// "code;name;".
const QString kSep = QStringLiteral(";");

// A text as a bound value: empty, never NULL, as the quoted literal the statements
// once wrote was.
QVariant textValue(const QString& text)
{
    // Only a null text is replaced; an empty but non-null text already binds as empty.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// One field definition read from a row of the caller's `gfield` dataset; a column the
// dataset lacks reads as empty.
struct Definition {
    // Refers to the dataset rather than copying it; here it is made as a temporary inside one
    // comparison.
    const zx::DataSet& ds;
    int row;
    QString text(const char* name) const
    {
        const int i = ds.fieldIndex(QString::fromLatin1(name));
        // The column is looked up by name on each call, so a dataset without that column gives a
        // null text instead of failing.
        return i < 0 ? QString() : ds.text(row, i);
    }
    // Parsed as a number, then truncated: "1" and "1.0" give 1, while an empty or non-numeric text
    // gives 0, so a missing headflag column reads as head flag 0.
    int flag(const char* name) const { return int(text(name).trimmed().toDouble()); }
};

// The row with that field name (ignoring case) and head flag; -1 when there is none.
int findDefinition(const zx::DataSet& defs, const QString& fieldId, int headFlag)
{
    // Without a fieldid column no row can match, and applyLayout then drops every name in the
    // layout.
    const int idIndex = defs.fieldIndex(QStringLiteral("fieldid"));
    if (idIndex < 0)
        return -1;
    // Scans from the top and stops at the first match, so when two definitions share a name and
    // head flag the earlier row is used.
    for (int row = 0; row < defs.rowCount(); ++row)
        if (defs.text(row, idIndex).compare(fieldId, Qt::CaseInsensitive) == 0 &&
            Definition{defs, row}.flag("headflag") == headFlag)
            return row;
    return -1;
}

} // namespace

namespace zx::svc {

GridLayout layoutOf(const DataGrid& grid)
{
    // Example: columns code (80 px, shown) and memo (120 px, hidden) give "code;memo;", "80;120;"
    // and "1;0;".
    GridLayout layout;
    for (const GridColumn* c : grid.columns()) {
        layout.formatstr += c->fieldName() + kSep;
        layout.widthstr += QString::number(c->width()) + kSep;
        layout.visstr += (c->visible() ? QStringLiteral("1") : QStringLiteral("0")) + kSep;
    }
    return layout;
}

LayoutStyle templateLayoutStyle()
{
    LayoutStyle style{zx::fmt::bgrColor(0xE7E7E7), zx::fmt::bgrColor(0xF0FFFF), zx::fmt::bgrColor(0xC8D0D4), true};
    // Without a main window the built-in colours above stay; otherwise its three session colours
    // replace them, while the closing flag stays true.
    if (mainform) {
        style.readOnlyColor = mainform->ReadOnlyColor;
        style.keyInputColor = mainform->KeyInputColor;
        style.footerColor = mainform->FooterColor;
    }
    return style;
}

void applyLayout(DataGrid& grid, const DataSet& fieldDefs, int headFlag, const GridLayout& layout, Connection& conn,
                 const LayoutStyle& style)
{
    // The three lists are matched by position: entry i of widths and shown belongs to names[i].
    const QStringList names = StrSplit(layout.formatstr, kSep);
    const QStringList widths = StrSplit(layout.widthstr, kSep);
    const QStringList shown = StrSplit(layout.visstr, kSep);

    // All existing columns go first, so a layout none of whose names has a definition leaves the
    // grid with no columns.
    grid.clearColumns();
    for (int i = 0; i < names.size(); ++i) {
        const int row = findDefinition(fieldDefs, names[i], headFlag);
        // A layout naming a field the form no longer defines: that column is left out
        // rather than built from some other definition.
        if (row < 0)
            continue;
        // addDefinedColumn appends the column with the definition's own width and visibility; the
        // layout then only overrides the width and can only hide. When visstr is shorter than
        // formatstr, the extra columns stay as the definition shows them, and any entry other than
        // exactly "1" hides its column.
        GridColumn* c = addDefinedColumn(grid, fieldDefs, row, conn, style);
        bool widthOk = false;
        // A missing or non-numeric width, e.g. when widthstr has fewer entries than formatstr,
        // keeps the width the definition gave the column.
        const int width = widths.value(i).trimmed().toInt(&widthOk);
        if (widthOk)
            c->setWidth(width);
        // Shown only when the layout shows it and its definition puts it on the grid.
        if (shown.value(i, QStringLiteral("1")) != QLatin1String("1"))
            c->setVisible(false);
    }
}

std::optional<GridLayout> defaultLayout(Connection& conn, const QString& userCode, int formId, int formType)
{
    // A null user code binds as empty text, so a caller with no signed-in user matches rows saved
    // with an empty code.
    QSqlQuery q = conn.query(
        QStringLiteral("select * from userformat where usercode=? and formid=? and formtype=? and dcflag=1"),
        {textValue(userCode), formId, formType});
    // Stays empty when no row is flagged, so the caller gets nullopt both when there is no default
    // and when defaults conflict.
    std::optional<GridLayout> found;
    int rows = 0;
    // At most two rows are read: the second one returns at once.
    while (q.next()) {
        if (++rows > 1)
            return std::nullopt; // two defaults: neither is the default
        found = GridLayout{q.value(QStringLiteral("formatstr")).toString(),
                           q.value(QStringLiteral("widthstr")).toString(),
                           q.value(QStringLiteral("visstr")).toString()};
    }
    return found;
}

bool applyDefaultLayout(DataGrid& grid, const DataSet& fieldDefs, int formId, int formType, int headFlag,
                        const LayoutStyle& style)
{
    // Prefers the main window's own connection and falls back to looking up CN_main by name; when
    // neither is found the result is a DbError, not a false return.
    Connection* conn = mainform && mainform->CN_main ? mainform->CN_main : Connection::byName(QStringLiteral("CN_main"));
    if (!conn)
        throw DbError(QStringLiteral("数据库连接 CN_main 未打开"));
    const QString userCode = mainform ? mainform->UserCode : QString();
    const std::optional<GridLayout> layout = defaultLayout(*conn, userCode, formId, formType);
    // No single default: the grid keeps its columns untouched and the caller gets false.
    if (!layout)
        return false;
    applyLayout(grid, fieldDefs, headFlag, *layout, *conn, style);
    return true;
}

} // namespace zx::svc

// ---------------------------------------------------------------- the dialog

TGridFormat::TGridFormat(const QString& connectionName, QWidget* parent)
    : QDialog(parent), m_connectionName(connectionName)
{
    setObjectName(QStringLiteral("TGridFormat"));
    // Qt frees the dialog when it closes, so the opener must not keep or delete a plain pointer to
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("显示格式"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setGeometry(357, 246, 325, 398);
    // The owner is fixed at construction; an opener may still overwrite UserCode and UserName
    // before showing.
    if (mainform) {
        UserCode = mainform->UserCode;
        UserName = mainform->UserName;
    }

    data_format = new zx::DataSet(this);
    data_format->setObjectName(QStringLiteral("data_format"));
    // Every cursor move copies the row's name into Edit1, so saving right away overwrites the
    // selected layout under the same name.
    data_format->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { data_formatAfterScroll(); });

    Label1 = new QLabel(QStringLiteral("格式名称"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));

    DBGridEh1 = new zx::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // No operations are allowed on the list grid: rows change only through the buttons, which
    // write to the table and reload.
    DBGridEh1->setAllowedOperations({});
    DBGridEh1->setDataSet(data_format);
    zx::GridColumn* name = DBGridEh1->addColumn(QStringLiteral("formatname"));
    name->setTitle(QStringLiteral("格式名称"));
    name->setWidth(122);
    zx::GridColumn* dflt = DBGridEh1->addColumn(QStringLiteral("dcflag"));
    dflt->setTitle(QStringLiteral("缺省"));
    dflt->setWidth(44);
    dflt->setCheckValues(QStringLiteral("1"), QStringLiteral("0"));

    Button1 = new QPushButton(QStringLiteral("保存格式"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new QPushButton(QStringLiteral("设置为缺省"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button4 = new QPushButton(QStringLiteral("删除格式"), this);
    Button4->setObjectName(QStringLiteral("Button4"));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Label1);
    nameRow->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    // The buttons are shown in the order save, set default, delete, exit. None of them becomes the
    // default button, so Enter in the name field clicks nothing.
    for (QPushButton* b : {Button1, Button3, Button4, Button2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    // Each button runs its slot inside zx::guard with the dialog; the slots report failure by
    // throwing DbError into it.
    auto wire = [this](QPushButton* b, void (TGridFormat::*slot)()) {
        connect(b, &QPushButton::clicked, this, [this, slot] { zx::guard(this, [this, slot] { (this->*slot)(); }); });
    };
    wire(Button1, &TGridFormat::Button1Click);
    wire(Button2, &TGridFormat::Button2Click);
    wire(Button3, &TGridFormat::Button3Click);
    wire(Button4, &TGridFormat::Button4Click);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this,
            [this] { zx::guard(this, [this] { DBGridEh1DblClick(); }); });
}

zx::Connection& TGridFormat::connection() const
{
    // Looked up by name on every use, so a connection closed after construction shows up at the
    // next button.
    zx::Connection* conn = zx::Connection::byName(m_connectionName);
    if (!conn)
        throw zx::DbError(QStringLiteral("数据库连接 %1 未打开").arg(m_connectionName));
    return *conn;
}

void TGridFormat::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show loads the list; later show events, e.g. after the dialog is minimised
    // and restored, keep it as it stands.
    if (!m_shown) {
        m_shown = true;
        zx::guard(this, [this] { FormShow(); });
    }
}

void TGridFormat::FormShow()
{
    openList();
}

void TGridFormat::openList()
{
    // Closed and cleared first because this runs again after each save and set-default, so the
    // list reflects the table.
    data_format->close();
    data_format->setConnection(&connection());
    data_format->setCommandText(
        QStringLiteral("select * from userformat where usercode=:usercode and formid=:formid and formtype=:formtype"));
    data_format->clearParams();
    data_format->setParam(QStringLiteral("usercode"), textValue(UserCode));
    data_format->setParam(QStringLiteral("formid"), FormId);
    data_format->setParam(QStringLiteral("formtype"), FormType);
    data_format->setTableName(QStringLiteral("userformat"));
    data_format->open();
    // A layout is one user's, of one form id and form type, under one name.
    data_format->setKeyFields(
        {QStringLiteral("usercode"), QStringLiteral("formid"), QStringLiteral("formtype"), QStringLiteral("formatname")});
}

void TGridFormat::data_formatAfterScroll()
{
    Edit1->setText(data_format->fieldByName(QStringLiteral("formatname"))->asString());
}

void TGridFormat::Button1Click()
{
    // The name is stored as typed, surrounding spaces included; only the emptiness check trims it.
    const QString name = Edit1->text();
    // A layout is chosen again by its name.
    if (name.trimmed().isEmpty()) {
        zx::showMessage(QStringLiteral("请输入格式的名称"), this);
        return;
    }
    if (!Grid)
        throw zx::DbError(QStringLiteral("没有可保存格式的表格"));
    // Taken before the transaction opens, from the grid's columns as they stand now.
    const zx::svc::GridLayout layout = zx::svc::layoutOf(*Grid);
    zx::Connection& conn = connection();
    {
        // The old row of that name goes only when the new one is in.
        zx::Transaction t(conn);
        conn.exec(QStringLiteral("delete from userformat where usercode=? and formid=? and formtype=? and formatname=?"),
                  {textValue(UserCode), FormId, FormType, textValue(name)});
        // dcflag is not written, so the new row gets the column's default whatever the replaced
        // row held.
        conn.exec(QStringLiteral("insert into userformat (formid,formtype,formatname,usercode,username,formatstr,widthstr,"
                                 "visstr) values(?,?,?,?,?,?,?,?)"),
                  {FormId, FormType, textValue(name), textValue(UserCode), textValue(UserName),
                   textValue(layout.formatstr), textValue(layout.widthstr), textValue(layout.visstr)});
        t.commit();
    }
    // Reloads the list so the saved row appears in it.
    openList();
}

void TGridFormat::Button3Click()
{
    // With an empty list the name is empty.
    const QString name = data_format->isEmpty() ? QString()
                                                : data_format->fieldByName(QStringLiteral("formatname"))->asString();
    zx::Connection& conn = connection();
    // One bind list serves both statements, in the order name, form id, form type, user code that
    // their placeholders expect.
    const QVariantList binds{textValue(name), FormId, FormType, textValue(UserCode)};
    {
        zx::Transaction t(conn);
        // First flags the chosen row, then clears every other row of the same user and form, both
        // inside one transaction.
        conn.exec(QStringLiteral("update userformat set dcflag=1 where formatname=? and formid=? and formtype=? "
                                 "and usercode=?"),
                  binds);
        conn.exec(QStringLiteral("update userformat set dcflag=0 where formatname<>? and formid=? and formtype=? "
                                 "and usercode=?"),
                  binds);
        t.commit();
    }
    openList();
}

void TGridFormat::Button4Click()
{
    if (data_format->isEmpty())
        return;
    // The row leaves the dataset first; applyUpdates then writes the delete and returns how many
    // changes failed.
    data_format->deleteRecord();
    if (data_format->applyUpdates() > 0) {
        // The first failure's message is copied before discardPending drops the pending delete.
        const QString reason = data_format->lastErrors().front().message;
        data_format->discardPending();
        throw zx::DbError(reason);
    }
}

void TGridFormat::DBGridEh1DblClick()
{
    // An empty list has no layout to apply: the caller's columns stay as they are.
    if (data_format->isEmpty() || !Grid)
        return;
    if (!FieldDefs)
        throw zx::DbError(QStringLiteral("没有字段定义"));
    const zx::svc::GridLayout layout{data_format->fieldByName(QStringLiteral("formatstr"))->asString(),
                                     data_format->fieldByName(QStringLiteral("widthstr"))->asString(),
                                     data_format->fieldByName(QStringLiteral("visstr"))->asString()};
    // Built in the dialog's own fixed colours, not in the session style that applyDefaultLayout
    // uses by default.
    zx::svc::applyLayout(*Grid, *FieldDefs, HeadFlag, layout, connection(), dialogStyle());
    // Closes only after the layout was applied; a throw from applyLayout leaves the dialog open.
    close();
}

void TGridFormat::Button2Click()
{
    // Freed on close through WA_DeleteOnClose; nothing is written.
    close();
}
