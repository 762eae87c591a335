// The lookup, clearing, formula and link services with positional arguments: each
// builds the caller's record and calls the service that takes it.
#include "shell/main.h"

namespace svc = zx::svc;

namespace {

// Turns the positional arguments into a service record. The int kind is cast to svc::Structure
// unchecked. Every member not named here, such as the form id, the queries and the return side,
// gets the value the language gives an omitted member, so each wrapper below sets the rest itself.
svc::Caller callerOf(zx::DataSet* head, zx::DataSet* detail, zx::DataSet* third, int structureKind,
                     zx::DataSet* fieldDefs)
{
    // The positional forms name the definitions of the one side they are called for.
    return {.structure = svc::Structure(structureKind),
            .head = head,
            .detail = detail,
            .third = third,
            .fieldDefs = fieldDefs,
            .subDetailFieldDefs = fieldDefs};
}

} // namespace

void Tmainform::ButtonClick(zx::DataSet* HeadData, zx::DataSet* DetailData, zx::DataSet* ThirdData, int FormId,
                            int StructureKind, int FieldSide, const QString& FieldId, zx::DataSet* FieldDefs,
                            bool CanReturn, quint8 ByButton, QWidget* CallerGrid)
{
    // FieldSide and ByButton are cast to their enums unchecked; CanReturn becomes the record's
    // editable flag.
    svc::Caller caller = callerOf(HeadData, DetailData, ThirdData, StructureKind, FieldDefs);
    caller.formId = FormId;
    caller.editable = CanReturn;
    ButtonClick(caller, FieldId, svc::Side(FieldSide), svc::ByButton(ByButton), CallerGrid);
}

void Tmainform::returnClick(zx::DataSet* SourceData, zx::DataSet* TargetData, zx::DataGrid* SourceGrid,
                            const QString& SourceFields, const QString& TargetFields, zx::DataSet* CallerFieldDefs,
                            quint8 ByButton, QWidget* CallerGrid)
{
    // The target dataset, both field lists, the definitions, the grid and the button kind go into
    // one target record; the source data and grid stay separate arguments.
    returnClick(SourceData, SourceGrid,
                {.data = TargetData,
                 .sourceFields = SourceFields,
                 .targetFields = TargetFields,
                 .fieldDefs = CallerFieldDefs,
                 .grid = CallerGrid,
                 .byButton = svc::ByButton(ByButton)});
}

void Tmainform::emptyrefdata(zx::DataSet* HeadData, zx::DataSet* DetailData, zx::DataSet* ThirdData,
                             int StructureKind, zx::DataSet* FieldDefs, const QString& FieldId, int HeadFlag)
{
    // HeadFlag is read as the field's side and cast to svc::Side unchecked.
    emptyrefdata(callerOf(HeadData, DetailData, ThirdData, StructureKind, FieldDefs), FieldId, svc::Side(HeadFlag));
}

void Tmainform::linkClick(zx::DataSet* LinkRow, zx::DataSet* HeadData, zx::DataSet* DetailData,
                          zx::DataSet* ThirdData, int RowSource, int FormId, bool CanEdit, zx::DataSet* HeadQuery,
                          zx::DataSet* DetailQuery, zx::DataSet* ThirdQuery, QWidget* CallerGrid)
{
    // The structure kind is always 1 and no field definitions are passed, whatever form calls.
    svc::Caller caller = callerOf(HeadData, DetailData, ThirdData, 1, nullptr);
    caller.formId = FormId;
    caller.editable = CanEdit;
    caller.headQuery = HeadQuery;
    caller.detailQuery = DetailQuery;
    caller.thirdQuery = ThirdQuery;
    // RowSource 1 picks the head and 2 the detail; any other value, 0 or 3 alike, picks the
    // sub-detail.
    caller.returnSide = RowSource == 1 ? svc::Side::Head : RowSource == 2 ? svc::Side::Detail : svc::Side::SubDetail;
    caller.grid = CallerGrid;
    linkClick(LinkRow, caller);
}

void Tmainform::calctotal(const QString& FieldName, const QString& /*FieldValue*/, zx::DataSet* HeadData,
                          zx::DataSet* DetailData, zx::DataSet* ThirdData, zx::DataSet* FieldDefs, int FieldSide)
{
    // The field value is not used, and the structure kind is fixed at 1 here too.
    calctotal(callerOf(HeadData, DetailData, ThirdData, 1, FieldDefs), FieldName, svc::Side(FieldSide));
}
