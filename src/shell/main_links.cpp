// Drill-through links: a `_sysfunclink` row of the calling form opens another form
// preset with values of the caller's records, as a list that can return values, an
// operation on the caller's records, a stored file, or a document by its code.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/widgets/FormTemplate.h"
#include "shell/FieldTokens.h"
#include "shell/FormFactory.h"
#include "shell/TextTokens.h"
#include "shell/main.h"

namespace {

// The form id of a link, or its form type, as a number.
int linkNumber(const QString& text, const char* column)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw zx::FieldError(QStringLiteral("链接的%1不是有效的整数: %2").arg(QLatin1String(column), text));
    return v;
}

} // namespace

void Tmainform::linkClick(zx::DataSet* LinkRow, const zx::svc::Caller& Caller)
{
    if (!LinkRow || !LinkRow->isActive() || LinkRow->isEmpty())
        return;
    const auto text = [LinkRow](const char* column) {
        return LinkRow->fieldByName(QLatin1String(column))->asString();
    };
    const int origFormType = LinkRow->fieldByName(QStringLiteral("origformtype"))->asInteger();
    const QString origFields = text("origfields");
    const QString linkFormTypeText = text("linkformtype");
    const int linkFormType = LinkRow->fieldByName(QStringLiteral("linkformtype"))->asInteger();
    const QString linkFormId = text("linkformid");
    const QString linkFields = text("linkfields");
    const QString linkDataFields = text("link_datafields");
    const QString selfDataFields = text("self_datafields");
    const int linkMode = LinkRow->fieldByName(QStringLiteral("linkmode"))->asInteger();
    const int refreshOrigin = LinkRow->fieldByName(QStringLiteral("refresh_origform"))->asInteger();

    // 1. Returning is possible into an editable caller that names its receiving fields.
    const bool returnAllowed = Caller.editable && !selfDataFields.isEmpty();
    zx::DataSet* returnRow = Caller.returnSide == zx::svc::Side::Head     ? Caller.head
                             : Caller.returnSide == zx::svc::Side::Detail ? Caller.detail
                                                                          : nullptr;

    // 2. One preset value per element of origfields; a built-in report form offers its
    // result rows (the detail) first.
    const zx::svc::RecordSources callerRecords{Caller.head, Caller.detail, Caller.third};
    const zx::svc::RecordSources sources =
        origFormType == 18 ? zx::svc::RecordSources{Caller.detail, Caller.head, Caller.third} : callerRecords;
    QStringList values;
    for (const QString& element : StrSplit(origFields, QStringLiteral(";")))
        values << zx::svc::LinkValueToken(element, sources, Caller.formId, UserName);

    // 3. The target by its form type.
    switch (linkFormType) {
    case 1:
    case 10:
    case 18: {
        const int formId = linkNumber(linkFormId, "linkformid");
        zx::openForm(
            linkFormType,
            [&](zx::FormTemplate& w) {
                w.FormId = formId;
                w.FormType = linkFormType;
                w.setReturnVisible(returnAllowed);
                w.SourceFields = linkDataFields;
                w.TargetFields = selfDataFields;
                w.PresetValues = values;
                w.PresetFields = linkFields;
                w.TargetData = returnRow;
                w.CallerGrid = Caller.grid;
                w.ByButton = 1;
            },
            false);
        break;
    }
    case 22: {
        const int formId = linkNumber(linkFormId, "linkformid");
        zx::openForm(
            22,
            [&](zx::FormTemplate& w) {
                w.FormId = formId;
                w.FormType = linkFormType;
                w.SourceFields = linkDataFields;
                w.TargetFields = selfDataFields;
                w.PresetValues = values;
                w.PresetFields = linkFields;
                w.LinkMode = linkMode;
                w.OriginHeadData = Caller.head;
                w.OriginDetailData = Caller.detail;
                w.OriginThirdData = Caller.third;
                w.OriginHeadQuery = Caller.headQuery;
                w.OriginDetailQuery = Caller.detailQuery;
                w.OriginThirdQuery = Caller.thirdQuery;
                w.OriginFormType = origFormType;
                w.RefreshOrigin = refreshOrigin;
            },
            false);
        break;
    }
    case 24: {
        const int formId = linkNumber(linkFormId, "linkformid");
        // Its Init does not show it; a window left hidden behind a strip button could
        // never be reached, so the link shows it unless it closed at once.
        zx::openForm(
            24,
            [&](zx::FormTemplate& w) {
                w.FormId = formId;
                w.LinkMode = linkMode;
            },
            true);
        break;
    }
    case 5:
    case 8:
    case 16: {
        // Each of the three comes from a caller field when the link text names one.
        const zx::Field* idField = zx::svc::findSourceField(callerRecords, linkFormId);
        const int formId = idField ? idField->asInteger() : linkNumber(linkFormId, "linkformid");
        const zx::Field* typeField = zx::svc::findSourceField(callerRecords, linkFormTypeText);
        const int formType = typeField ? typeField->asInteger() : linkFormType;
        const zx::Field* codeField = zx::svc::findSourceField(callerRecords, origFields);
        const QString docCode = codeField ? codeField->asString() : origFields;
        zx::openForm(
            linkFormType,
            [&](zx::FormTemplate& w) {
                w.FormId = formId;
                w.FormType = formType;
                w.DocCode = docCode;
            },
            false);
        break;
    }
    default:
        break;
    }
}

void Tmainform::run9802(const QStringList& Values)
{
    zx::openForm(
        10,
        [&](zx::FormTemplate& w) {
            w.FormId = 9802;
            w.FormType = 10;
            w.PresetFields = QStringLiteral("formid;formname;hdtable;dttable;transgroupcode");
            w.PresetValues = Values;
        },
        false);
}
