// The lookup services of the main window: a field's ellipsis button or Enter opens its
// text-entry window or its picker; the picker's return copies the chosen row(s) back
// into the caller and moves the caller's focus on; a changed field clears the fields
// that depend on it.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "shell/FieldTokens.h"
#include "shell/FormFactory.h"
#include "shell/TextTokens.h"
#include "shell/datatype07.h"
#include "shell/main.h"
#include "shell/main_util.h"

#include <QApplication>

using zx::mainsvc::editOrAppend;
using zx::mainsvc::FilterOff;
using zx::mainsvc::sourcesOf;
namespace svc = zx::svc;

namespace {

const QString kSemicolon = QStringLiteral(";");

// A field counts as empty for the focus move: a floating-point one when it is 0,
// any other when its text is empty.
bool isBlank(const zx::Field& f)
{
    if (f.dataType() == zx::FieldType::Double)
        return f.asFloat() == 0;
    return f.asString().isEmpty();
}

int toInteger(const QString& text, const QString& what)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw zx::FieldError(QStringLiteral("%1不是有效的整数: %2").arg(what, text));
    return v;
}

// The template that serves a lookup's FTFormType; 0 when none does.
int pickerType(int ftFormType)
{
    switch (ftFormType) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 3:
    case 10:
    case 18:
    case 20:
    case 30:
        return ftFormType;
    default:
        return 0;
    }
}

// Gives the focus to the data-aware editor of `fieldName` bound to `data`, wherever
// the caller placed it.
void focusEditorOf(const zx::DataSet* data, const QString& fieldName)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!Tmainform::isLive(top))
            continue;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            auto* e = dynamic_cast<zx::DataEditor*>(w);
            if (e && e->dataSet() == data && e->dataField().compare(fieldName, Qt::CaseInsensitive) == 0) {
                e->widget()->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
}

// Every row of the table deleted, as it is currently filtered.
void deleteAll(zx::DataSet* ds)
{
    if (!ds || !ds->isActive())
        return;
    if (ds->state() == zx::DataSetState::Insert)
        ds->discardEdit();
    const int n = ds->recordCount();
    ds->first();
    for (int i = 0; i < n && !ds->isEmpty(); ++i)
        ds->deleteRecord();
}

// The current record put in edit state; false when there is none to clear fields in.
bool editCurrent(zx::DataSet* ds)
{
    if (!ds || !ds->isActive())
        return false;
    if (ds->state() == zx::DataSetState::Browse && ds->isEmpty())
        return false;
    ds->edit();
    return true;
}

} // namespace

void Tmainform::ButtonClick(const svc::Caller& Caller, const QString& FieldId, svc::Side Side,
                            svc::ByButton ByButton, QWidget* Grid)
{
    zx::DataSet* FieldDefs = Caller.fieldDefsOf(Side);
    if (!FieldDefs)
        return;

    // 1. The field's definition, its code column and its own dataset.
    using S = svc::Structure;
    const S structure = Caller.structure;
    int headflag = 0;
    const char* codeColumn = "GridControlType";
    zx::DataSet* target = nullptr;
    if (structure == S::Single && Side == svc::Side::Head) {
        codeColumn = "ControlType";
        target = Caller.head;
    } else if (structure == S::Single && (Side == svc::Side::Detail || Side == svc::Side::SubDetail)) {
        target = Caller.head;
    } else if ((structure == S::HeadDetail || structure == S::ThreeTables) && Side == svc::Side::Head) {
        codeColumn = "ControlType";
        target = Caller.head;
    } else if ((structure == S::HeadDetail || structure == S::ThreeTables) && Side == svc::Side::Detail) {
        headflag = 1;
        target = Caller.detail;
    } else if (structure == S::ThreeTables && Side == svc::Side::SubDetail) {
        // The sub-detail grid's definitions are its own form's, all on headflag 0.
        target = Caller.third;
    } else {
        return;
    }
    if (!FieldDefs->locate(QStringLiteral("fieldid;headflag"), {FieldId, headflag}, zx::CaseInsensitive)) {
        zx::showMessage(QStringLiteral("窗体调用时候，查找不到字段"));
        return;
    }
    if (target)
        emit lookupAsked(target, FieldId);
    const auto text = [FieldDefs](const char* column) {
        return FieldDefs->fieldByName(QLatin1String(column))->asString();
    };
    const int code = FieldDefs->fieldByName(QLatin1String(codeColumn))->asInteger();
    const QString ft = text("ft");
    const int ftFormType = FieldDefs->fieldByName(QStringLiteral("FTFormType"))->asInteger();
    const QString sourceFields = text("fK");
    const QString targetFields = text("seekgroupid");
    const QString presetFields = text("dpremissfield");
    const zx::svc::RecordSources sources = sourcesOf(Caller);

    // 2. Premise values: the caller's values of the named fields, else the names themselves.
    QStringList premises;
    for (const QString& name : StrSplit(text("spremissfield"), kSemicolon)) {
        const zx::Field* f = zx::svc::findSourceField(sources, name);
        premises << (f ? f->asString() : name);
    }

    // 3. The extra condition, with the caller's values in place of its tokens.
    QString extraFilter;
    try {
        extraFilter = zx::svc::SubstituteFieldTokensSql(text("efilter"), sources);
    } catch (const zx::svc::FieldTokenError&) {
        zx::showMessage(zx::svc::lookupFilterErrorMessage(structure));
        return;
    }

    // 4. By the field's code: the text-entry window, a picker, or nothing.
    if (code == 7) {
        if (!target)
            return;
        QPointer<Tdata07> w = new Tdata07;
        w->TargetData = target;
        w->FieldId = FieldId;
        w->FieldText = target->fieldByName(FieldId)->asString();
        w->CanEdit = Caller.editable ? 1 : 0;
        w->exec();
        return;
    }
    if (code != 3)
        return;

    // 5. The picker.
    const int type = pickerType(ftFormType);
    if (type == 0)
        return;
    const int formId = toInteger(ft, QStringLiteral("查找窗体编号"));
    const QString seekText = target ? target->fieldByName(FieldId)->asString() : QString();
    const bool hasFilter = type == 1 || type == 2 || type == 3 || type == 18;
    const bool hasSeek = hasFilter || type == 10;
    zx::openForm(
        type,
        [&](zx::FormTemplate& w) {
            w.FormId = formId;
            w.FormType = ftFormType;
            w.setReturnVisible(Caller.editable);
            w.SourceFields = sourceFields;
            w.TargetFields = targetFields;
            w.PresetValues = premises;
            w.PresetFields = presetFields;
            if (hasFilter)
                w.ExtraFilter = extraFilter;
            w.TargetData = target;
            if (hasSeek) {
                w.SeekText = seekText;
                w.SeekField = FieldId;
                w.ByButton = quint8(ByButton);
            }
            w.CallerFieldDefs = FieldDefs;
            w.CallerGrid = Grid;
        },
        false);
}

svc::ReturnTarget svc::returnTargetOf(const zx::FormTemplate& picker)
{
    return {.data = picker.TargetData,
            .sourceFields = picker.SourceFields,
            .targetFields = picker.TargetFields,
            .fieldDefs = picker.CallerFieldDefs,
            .grid = picker.CallerGrid,
            .byButton = svc::ByButton(picker.ByButton)};
}

void Tmainform::returnClick(zx::DataSet* SourceData, zx::DataGrid* SourceGrid, const svc::ReturnTarget& Target)
{
    // Kept guarded: a change handler of the caller may close it while values go in.
    const QPointer<zx::DataSet> target = Target.data;
    const QPointer<zx::DataSet> source = SourceData;
    const QPointer<zx::DataSet> callerDefs = Target.fieldDefs;
    const QPointer<QWidget> callerGrid = Target.grid;
    // A caller that has closed meanwhile receives nothing.
    if (!isLive(target.data()) || !source || !source->isActive() || !target->isActive())
        return;
    const QStringList from = StrSplit(Target.sourceFields, kSemicolon);
    const QStringList into = StrSplit(Target.targetFields, kSemicolon);
    // Each source field goes into the target field of its place; further targets stay as they are.
    if (into.size() < from.size())
        throw zx::FieldError(
            QStringLiteral("返回字段比接收字段多: %1 / %2").arg(Target.sourceFields, Target.targetFields));
    if (from.isEmpty())
        return;
    // Every name is resolved before any value is written: a bad name changes nothing.
    for (int j = 0; j < from.size(); ++j) {
        source->fieldByName(from.at(j));
        target->fieldByName(into.at(j));
    }

    // Several rows selected in the picker: the first into the current record, each
    // further one into a new record, in the order they were selected. One clicked or
    // current row is not a choice of several: it returns as the one row below.
    const QList<qint64> chosen = SourceGrid ? SourceGrid->selectedBookmarks() : QList<qint64>();
    if (chosen.size() > 1) {
        bool first = true;
        for (qint64 bm : chosen) {
            if (!source->gotoBookmark(bm))
                continue;
            if (!first)
                target->append();
            first = false;
            for (int j = 0; j < from.size(); ++j) {
                editOrAppend(*target);
                target->fieldByName(into.at(j))->setAsString(source->fieldByName(from.at(j))->asString());
                if (!isLive(target.data()) || !source)
                    return;
            }
        }
        return;
    }
    if (chosen.size() == 1)
        source->gotoBookmark(chosen.first());

    // One row: the picker's current row into the caller's current record. An empty
    // list offers no row, and returns nothing.
    if (source->isEmpty())
        return;
    for (int j = 0; j < from.size(); ++j) {
        editOrAppend(*target);
        zx::Field* t = target->fieldByName(into.at(j));
        const zx::Field* s = source->fieldByName(from.at(j));
        if (t->dataType() == zx::FieldType::Double)
            t->setAsFloat(s->asFloat());
        else
            t->setAsString(s->asString());
        // A change handler of the caller may have closed it.
        if (!isLive(target.data()) || !source)
            return;
    }

    // The caller's focus moves on to the next field that still needs a value.
    const QString firstTarget = into.first();
    if (Target.grid) {
        auto* grid = qobject_cast<zx::DataGrid*>(callerGrid.data());
        if (!grid || !isLive(grid))
            return;
        for (int i = qMax(0, grid->selectedIndex()); i < grid->columnCount(); ++i) {
            const zx::GridColumn* c = grid->column(i);
            const zx::Field* f = c->field();
            if (!c->visible() || !f || !isBlank(*f))
                continue;
            if (Target.byButton == svc::ByButton::Button)
                grid->setSelectedIndex(i);
            else if (i > 0)
                grid->setSelectedIndex(i - 1); // Enter moves on to it
            break;
        }
        return;
    }
    if (!callerDefs || !isLive(callerDefs.data()))
        return;
    callerDefs->setFilter(QStringLiteral("headflag=0 and visible=1 and readonly=0"));
    FilterOff off(*callerDefs);
    callerDefs->setFiltered(true);
    callerDefs->setSort(QStringLiteral("rowno ,colno "));
    if (!callerDefs->locate(QStringLiteral("fieldid"), firstTarget, zx::CaseInsensitive))
        return;
    for (callerDefs->next(); !callerDefs->eof(); callerDefs->next()) {
        const QString name = callerDefs->fieldByName(QStringLiteral("fieldid"))->asString();
        const zx::Field* f = target->findField(name);
        if (f && isBlank(*f)) {
            focusEditorOf(target, name);
            break;
        }
    }
}

void Tmainform::emptyrefdata(const svc::Caller& Caller, const QString& FieldId, svc::Side Side)
{
    zx::DataSet* FieldDefs = Caller.fieldDefsOf(Side);
    if (!FieldDefs)
        return;
    // The sub-detail grid's definitions are its own form's, on headflag 0.
    const int headflag = Side == svc::Side::Detail ? 1 : 0;
    // Asked for every cell typed or pasted: the definitions' answer is kept while they stand.
    const QList<QStringList> defs = svc::definitionRows(*FieldDefs, {QStringLiteral("fieldid"), QStringLiteral("emptyrefdata")},
                                                        QStringLiteral("headflag=%1").arg(headflag));
    const auto def = std::find_if(defs.cbegin(), defs.cend(),
                                  [&](const QStringList& d) { return d.at(0).compare(FieldId, Qt::CaseInsensitive) == 0; });
    if (def == defs.cend())
        return;
    const QString list = def->at(1);
    if (list.isEmpty())
        return;
    const QStringList entries = StrSplit(list, kSemicolon);
    const QString dtTable = QStringLiteral("|DTtable");
    const QString detailTable = QStringLiteral("|Detailtable");

    const auto clearIn = [](zx::DataSet* ds, const QString& name) {
        if (editCurrent(ds))
            ds->fieldByName(name)->clear();
    };

    using S = svc::Structure;
    zx::DataSet* const head = Caller.head;
    zx::DataSet* const detail = Caller.detail;
    zx::DataSet* const third = Caller.third;
    if (Caller.structure == S::Single) {
        for (const QString& e : entries)
            clearIn(head, e);
    } else if (Caller.structure == S::HeadDetail && Side == svc::Side::Head) {
        for (const QString& e : entries) {
            if (e == dtTable)
                deleteAll(detail);
            else
                clearIn(head, e);
        }
    } else if (Caller.structure == S::HeadDetail && Side == svc::Side::Detail) {
        for (const QString& e : entries)
            clearIn(detail, e);
    } else if (Caller.structure == S::ThreeTables && Side == svc::Side::Head) {
        const bool headInEdit = editCurrent(head);
        for (const QString& e : entries) {
            if (e == dtTable) {
                if (third)
                    third->setFiltered(false);
                deleteAll(third);
                deleteAll(detail);
            } else if (headInEdit) {
                head->fieldByName(e)->clear();
            }
        }
    } else if (Caller.structure == S::ThreeTables && Side == svc::Side::Detail) {
        const bool detailInEdit = editCurrent(detail);
        for (const QString& e : entries) {
            if (e == detailTable)
                deleteAll(third);
            else if (detailInEdit)
                detail->fieldByName(e)->clear();
        }
    } else if (Caller.structure == S::ThreeTables && Side == svc::Side::SubDetail) {
        if (!editCurrent(third))
            return;
        for (const QString& e : entries)
            third->fieldByName(e)->clear();
    }
}
