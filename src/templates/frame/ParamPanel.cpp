/*
 * Builds and runs the header parameter panel. beginBuild scans FieldDefs for header rows (headflag
 * 0), gathers the datalink field ids, refuses an invisible one, sizes HeadEditors and resets
 * HeadData's field definitions. addDefinition then takes the one definition FieldDefs is on,
 * adding a text field, a label and an editor when it is a visible header definition. finishBuild
 * fixes the height and creates the dataset. Panel3Resize reuses the Placed records to move
 * widgets, and lookup editors send button clicks and Enter through runGuarded to HDpop and
 * HDKeyDown, which pass caller() to mainform.
 */
#include "templates/frame/ParamPanel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataEditors.h"
#include "shell/main.h"
#include "templates/frame/ControlCodes.h"
#include "templates/frame/DataSetHelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVariant>

namespace svc = zx::svc;

namespace {

using zx::tpl::intOf;
using zx::tpl::textOf;
using zx::tpl::hasEditor;
using enum zx::tpl::ControlCode;


// A definition flag is set only when its column reads exactly 1; every other value counts as off.
bool flag(const zx::DataSet& defs, const char* column)
{
    return intOf(defs, column) == 1;
}

// Both the main Return key and the keypad Enter count.
bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

int ParamPanel::columnUnit(int panelWidth)
{
    // Width 747 gives (747 - 347) / 4 = 100; width 300 gives -47 / 4 = -11, so a narrow panel gets
    // a negative unit.
    return (panelWidth - 347) / 4; // C++ division truncates toward zero
}

QRect ParamPanel::labelRect(int unit, int rowNo, int colNo)
{
    // Each column step is unit + 83 pixels and each row 26: with unit 100, row 2 column 2 puts the
    // label at (193, 36), 73 by 21.
    return QRect(10 + (unit + 83) * (colNo - 1), 10 + 26 * (rowNo - 1), 73, 21);
}

// The editor starts 78 pixels right of its label and spans lengthNum units. With unit 100, row 1,
// column 2 and length 2 it is x 271, width 200; with the label hidden it takes the label's place,
// x 193, width 278.
QRect ParamPanel::editorRect(int unit, int rowNo, int colNo, int lengthNum, bool hideLabel)
{
    const int top = 10 + 26 * (rowNo - 1);
    if (hideLabel)
        return QRect(10 + (unit + 83) * (colNo - 1), top, 78 + unit * lengthNum, 21);
    return QRect(88 + (unit + 83) * (colNo - 1), top, unit * lengthNum, 21);
}

int ParamPanel::panelHeight(int maxRow)
{
    // maxRow 3 gives 98 pixels: rows start 10 down, each 26 high, leaving 10 below the last.
    return 20 + 26 * maxRow;
}

ParamPanel::ParamPanel(Variant variant, QWidget* parent) : QFrame(parent), m_variant(variant)
{
    setObjectName(QStringLiteral("Panel3"));
    setFrameShape(QFrame::StyledPanel);
}

void ParamPanel::beginBuild()
{
    zx::DataSet& defs = *FieldDefs;
    DataLinkFields.clear();
    int visibleHeads = 0;
    for (int r = 0; r < defs.rowCount(); ++r) {
        // setRecNo counts from 1, hence r + 1.
        defs.setRecNo(r + 1);
        if (intOf(defs, "headflag") != 0)
            continue;
        if (flag(defs, "datalink")) {
            // A link field without an editor could never be filled: every load would wait
            // for it. The metadata is wrong, and the window says which field it is.
            if (!flag(defs, "visible"))
                throw zx::Error(QStringLiteral("关联字段\"%1\"(%2)不可见,窗体不能打开")
                                    .arg(textOf(defs, "fieldid"), textOf(defs, "fieldname")));
            DataLinkFields << textOf(defs, "fieldid");
        }
        if (flag(defs, "visible"))
            ++visibleHeads;
    }
    // The scan leaves FieldDefs on its last row; the template's addDefinition pass starts again
    // from the first.
    defs.first();
    m_unit = columnUnit(width());
    m_maxRow = 0;
    m_next = 0;
    m_placed.clear();
    // Two slots per visible header definition, label then editor. addDefinition writes slot 2 *
    // m_next without growing the vector, so it must accept the same definitions counted here.
    HeadEditors = QVector<QPointer<QWidget>>(2 * visibleHeads);
    // HeadData loses its old fields so that addDefinition can add the new ones; finishBuild
    // creates the dataset.
    HeadData->close();
    HeadData->clearFieldDefs();
}

bool ParamPanel::addDefinition(zx::Connection& conn)
{
    const zx::DataSet& defs = *FieldDefs;
    // The same test as beginBuild's count, which keeps m_next within the slots.
    if (intOf(defs, "headflag") != 0 || !flag(defs, "visible"))
        return false;
    const QString fieldId = textOf(defs, "fieldid");
    // Every header field is text of HeaderFieldSize characters, whatever the definition's type.
    HeadData->addFieldDef(fieldId, zx::FieldType::String, HeaderFieldSize);

    // Empty positions would put a definition outside the panel: it takes row, column
    // and length 1 instead.
    Placed p;
    p.rowNo = qMax(1, intOf(defs, "RowNo"));
    p.colNo = qMax(1, intOf(defs, "ColNo"));
    p.lengthNum = qMax(1, intOf(defs, "lengthnum"));
    p.hideLabel = flag(defs, "hidelabel");
    p.controlType = intOf(defs, "ControlType");

    // The label is made even when hidden, so its slot is filled and Panel3Resize can move it.
    auto* label = new QLabel(textOf(defs, "fieldname"), this);
    label->setGeometry(labelRect(m_unit, p.rowNo, p.colNo));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setVisible(!p.hideLabel);
    HeadEditors[2 * m_next] = label;

    // With no editor the odd slot stays empty and the label gets no buddy.
    QWidget* editor = makeEditor(p, fieldId, textOf(defs, "ft"), conn);
    if (editor) {
        auto* de = dynamic_cast<zx::DataEditor*>(editor);
        editor->setGeometry(editorRect(m_unit, p.rowNo, p.colNo, p.lengthNum, p.hideLabel));
        if (flag(defs, "readonly")) {
            de->setReadOnly(true);
            de->setColor(ReadOnlyColor);
        }
        if (flag(defs, "keyinput"))
            de->setColor(KeyInputColor);
        // Set last, the datalink colour wins over the read-only and key-input colours.
        if (flag(defs, "datalink"))
            de->setColor(QColor(255, 255, 0));
        de->setDataSource(HeadData, fieldId);
        label->setBuddy(editor);
    }
    HeadEditors[2 * m_next + 1] = editor;
    // m_placed's index equals k, which Panel3Resize relies on to find slots 2k and 2k + 1.
    m_placed << p;
    m_maxRow = qMax(m_maxRow, p.rowNo);
    ++m_next;
    return true;
}

QWidget* ParamPanel::makeEditor(const Placed& p, const QString& fieldId, const QString& ft, zx::Connection& conn)
{
    QWidget* w = zx::tpl::newPanelEditor(p.controlType, this, conn, ft, fieldId);
    // No editor or a check box is returned as it is.
    if (!w || p.controlType == ctCheck)
        return w; // a check box takes no key-press handler
    if (p.controlType == ctLookup || p.controlType == ctTextPopup) {
        // The static cast assumes newPanelEditor makes a DbComboBox for these two control types.
        auto* c = static_cast<zx::DbComboBox*>(w);
        connect(c, &zx::DbComboBox::buttonClicked, this, [this, fieldId] {
            runGuarded([this, fieldId] { HDpop(fieldId); });
        });
        c->onKeyDown = [this, fieldId](QKeyEvent* e) {
            if (isEnter(e))
                runGuarded([this, fieldId] { HDKeyDown(fieldId); });
            // Returning false leaves the key to the editor.
            return false;
        };
        if (p.controlType == ctLookup)
            c->onTyped = [this, fieldId] {
                if (codeTyped)
                    codeTyped(fieldId);
            };
    }
    auto* de = dynamic_cast<zx::DataEditor*>(w);
    // Type10 keeps typing even in a read-only form.
    if (m_variant != Variant::Type10) {
        // A read-only form takes no typing in its header.
        de->onKeyPress = [this](QChar& c) {
            // A null character drops the key; with editable unset, typing goes through.
            if (editable && editable() == 0)
                c = QChar();
        };
    }
    return w;
}

void ParamPanel::finishBuild()
{
    setFixedHeight(panelHeight(m_maxRow));
    HeadData->createDataSet();
    m_built = true;
}

QString ParamPanel::headerText(const QString& fieldId) const
{
    if (!HeadData || !HeadData->isActive())
        return {};
    const zx::Field* f = HeadData->findField(fieldId);
    return f ? f->asString() : QString();
}

QString ParamPanel::linkConditions() const
{
    // Only datalink fields the header dataset has are added; an inactive header gives empty quoted
    // values through headerText.
    QString out;
    if (!HeadData)
        return out;
    for (const QString& f : DataLinkFields)
        if (HeadData->findField(f))
            out += QStringLiteral(" and ") + zx::sql::identifier(f) + QLatin1Char('=')
                + zx::sql::quoted(headerText(f));
    return out;
}

void ParamPanel::commitEditors()
{
    // Odd slots are editors; only modified ones are committed, empty slots are skipped.
    for (int k = 1; k < HeadEditors.size(); k += 2)
        if (auto* de = dynamic_cast<zx::DataEditor*>(HeadEditors.at(k).data()); de && de->modified())
            de->commit();
}

bool ParamPanel::headerComplete() const
{
    // Every link field has its editor: the build refuses one that is not visible.
    for (const QString& f : DataLinkFields)
        if (headerText(f).isEmpty())
            return false;
    return true;
}

void ParamPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Resizes before finishBuild are ignored, when nothing is placed yet.
    if (m_built)
        Panel3Resize();
}

void ParamPanel::Panel3Resize()
{
    m_unit = columnUnit(width());
    // Only left and width change; top and height stay as the build set them.
    for (int k = 0; k < m_placed.size(); ++k) {
        const Placed& p = m_placed.at(k);
        if (QWidget* label = HeadEditors.value(2 * k)) {
            const QRect r = labelRect(m_unit, p.rowNo, p.colNo);
            label->move(r.left(), label->y());
        }
        if (!hasEditor(p.controlType))
            continue;
        if (QWidget* editor = HeadEditors.value(2 * k + 1)) {
            const QRect r = editorRect(m_unit, p.rowNo, p.colNo, p.lengthNum, p.hideLabel);
            editor->setGeometry(r.left(), editor->y(), r.width(), editor->height());
        }
    }
}

int ParamPanel::canReturn() const
{
    // Type10 always reports 1; the others report editable's value, or 0 without it.
    if (m_variant == Variant::Type10)
        return 1;
    return editable ? editable() : 0;
}

zx::svc::Caller ParamPanel::caller() const
{
    return {.structure = svc::Structure::HeadDetail,
            .formId = FormId,
            .head = HeadData,
            .detail = DetailData,
            .third = ThirdData,
            .fieldDefs = FieldDefs,
            .editable = canReturn() == 1};
}

void ParamPanel::HDpop(const QString& fieldId)
{
    if (!HeadData || !mainform)
        return;
    // Only Type30 checks browse mode before a button lookup; Enter does so for every variant.
    if (m_variant == Variant::Type30)
        HeadData->checkBrowseMode();
    mainform->emptyrefdata(caller(), fieldId, svc::Side::Head);
    mainform->ButtonClick(caller(), fieldId, svc::Side::Head, svc::ByButton::Button, nullptr);
}

void ParamPanel::HDKeyDown(const QString& fieldId)
{
    if (!HeadData || !mainform)
        return;
    HeadData->checkBrowseMode();
    // On Enter, Type10 keeps the field's referenced data; the others clear it first.
    if (m_variant != Variant::Type10)
        mainform->emptyrefdata(caller(), fieldId, svc::Side::Head);
    mainform->ButtonClick(caller(), fieldId, svc::Side::Head, svc::ByButton::Enter, nullptr);
}
