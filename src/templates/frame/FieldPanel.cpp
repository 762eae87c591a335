#include "templates/frame/FieldPanel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "shell/main.h"
#include "templates/frame/ControlCodes.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/ParamPanel.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVariant>

#include <algorithm>

namespace {

using zx::tpl::intOf;
using zx::tpl::textOf;
using zx::tpl::hasEditor;
using enum zx::tpl::ControlCode;


// A position or span that is missing (null or the column's default 0) or below 1
// would put the editor outside the panel: it reads 1.
int atLeastOne(const zx::DataSet& defs, const char* column)
{
    return qMax(1, intOf(defs, column));
}

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Tab or shift+Tab that moves to another control (with ctrl it leaves a grid, with alt it
// is the system's).
bool isTab(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Runs a hook of the window in its command guard; nothing once the window is gone.
void inWindow(const FieldPanel::Host& host, const std::function<void()>& command)
{
    if (host.window)
        zx::guard(host.window, command);
}

constexpr int bgr(quint32 v)
{
    return int(v) + 2;
}

} // namespace

const FieldPanel::Traits& FieldPanel::traits(TemplateKind kind)
{
    using C = Code1;
    static const Traits rows[] = {
        {.kind = TemplateKind::Type05, .unitOffset = 50, .gbkLabelWidth = true, .labelColor = zx::fmt::bgrColor(0xF0CAA6),
         .code1 = C::ComboWithoutButton, .document = true, .exitClears = true, .lockedKeys = LockedKeys::None,
         .readOnlyTakesNoKeys = true, .lockedDropsDelete = true},
        {.kind = TemplateKind::Type08, .readOnlyColor = 1, .code1 = C::ComboEmptyList, .document = true,
         .lockedKeys = LockedKeys::None, .readOnlyTakesNoKeys = true},
        {.kind = TemplateKind::Type16, .readOnlyColor = bgr(0x808080), .checkReadOnlySession = true, .document = true,
         .lockedKeys = LockedKeys::CopyOnly, .fillsWindow = true},
        {.kind = TemplateKind::Type18, .changeClears = true, .record = Record::Text1000, .relayout = Relayout::Always},
        {.kind = TemplateKind::Type38, .labelColor = zx::fmt::bgrColor(0x808000), .readOnlyColor = bgr(0xE7E7E7),
         .requiredColor = bgr(0xFFD0D0), .changeClears = true, .record = Record::Text1000,
         .relayout = Relayout::Always},
        {.kind = TemplateKind::Type22, .readOnlyColor = bgr(0xC8D0D4), .requiredColor = bgr(0xFFD0D0),
         .record = Record::Text20, .relayout = Relayout::Never},
    };
    static_assert(std::extent_v<decltype(rows)> == PanelKinds);
    return rowOf(rows, kind);
}


// ---------------------------------------------------------------- geometry

int FieldPanel::columnUnit(TemplateKind kind, int panelWidth)
{
    // C++ division truncates toward zero, as the panel's arithmetic does; a panel narrower
    // than the constant part gives no negative unit, which would overlap the editors.
    return qMax(0, (panelWidth - traits(kind).unitOffset) / 4);
}

int FieldPanel::labelWidth(TemplateKind kind, const QString& caption)
{
    if (!traits(kind).gbkLabelWidth)
        return 73;
    const int bytes = zx::fmt::gbkLength(caption);
    return bytes <= 10 ? 73 : 7 * bytes;
}

QRect FieldPanel::labelRect(TemplateKind kind, int unit, int rowNo, int colNo, int width)
{
    if (!traits(kind).gbkLabelWidth)
        return ParamPanel::labelRect(unit, rowNo, colNo);
    return QRect(10 + (unit + 10) * (colNo - 1), 10 + 26 * (rowNo - 1), width, 21);
}

QRect FieldPanel::editorRect(TemplateKind kind, int unit, int rowNo, int colNo, int lengthNum, bool hideLabel,
                             int labelWidth)
{
    if (!traits(kind).gbkLabelWidth)
        return ParamPanel::editorRect(unit, rowNo, colNo, lengthNum, hideLabel);
    const QRect label = labelRect(kind, unit, rowNo, colNo, labelWidth);
    if (hideLabel)
        return QRect(label.left(), label.top(), unit * lengthNum + 10 * (lengthNum - 1), 21);
    return QRect(label.left() + label.width() + 10, label.top(),
                 (unit - 10 - label.width()) + (unit + 10) * (lengthNum - 1), 21);
}

// ---------------------------------------------------------------- build

FieldPanel::FieldPanel(TemplateKind kind, Host host, QWidget* parent)
    : QFrame(parent), m_kind(kind), m_host(std::make_shared<const Host>(std::move(host)))
{
    setObjectName(QStringLiteral("Panel3"));
    setFrameShape(QFrame::StyledPanel);
}

FieldPanel::FieldPanel(QWidget* parent) : FieldPanel(TemplateKind::Type05, Host{}, parent) {}

void FieldPanel::setHost(TemplateKind kind, Host host)
{
    m_kind = kind;
    m_host = std::make_shared<const Host>(std::move(host));
}

QColor FieldPanel::readOnlyColorFor(int controlType) const
{
    const Traits& t = traits(m_kind);
    if (t.readOnlyColor == 0 || (controlType == ctCheck && t.checkReadOnlySession))
        return *m_host->readOnlyColour;
    if (t.readOnlyColor == 1)
        return *m_host->footerColour;
    return zx::fmt::bgrColor(quint32(t.readOnlyColor - 2));
}

QColor FieldPanel::requiredColor() const
{
    const Traits& t = traits(m_kind);
    if (t.requiredColor == 0)
        return *m_host->keyInputColour;
    return zx::fmt::bgrColor(quint32(t.requiredColor - 2));
}

void FieldPanel::defineRecordField(const QString& fieldId, int controlType)
{
    zx::DataSet* record = m_host->record;
    switch (traits(m_kind).record) {
    case Record::Header:
        return;
    case Record::Text1000:
        if (controlType == ctDate)
            record->addFieldDef(fieldId, zx::FieldType::DateTime);
        else
            record->addFieldDef(fieldId, zx::FieldType::String, 1000);
        return;
    case Record::Text20:
        record->addFieldDef(fieldId, zx::FieldType::String, 20, true); // GBK bytes, as stored
        return;
    }
}

void FieldPanel::startRecord()
{
    zx::DataSet* record = m_host->record;
    const Record kind = traits(m_kind).record;
    if (kind == Record::Header || record->fieldDefs().empty())
        return;
    record->createDataSet();
    if (kind == Record::Text1000) {
        record->insert(); // stays in insert state until the run posts it
    } else {
        record->append();
        record->post();
    }
}

void FieldPanel::build()
{
    const Host& host = *m_host;
    zx::DataSet& defs = *host.fieldDefs;
    const Traits& t = traits(m_kind);

    m_unit = columnUnit(m_kind, width());
    m_maxRow = 0;
    m_fields.clear();
    if (t.record != Record::Header) {
        host.record->close();
        host.record->clearFieldDefs();
    }

    for (defs.first(); !defs.eof(); defs.next()) {
        const QString fieldId = textOf(defs, "fieldid");
        const bool calcu = intOf(defs, "calcuField") == 1;
        if (intOf(defs, "headflag") != 0)
            continue;
        if (intOf(defs, "visible") != 1)
            continue;
        defineRecordField(fieldId, intOf(defs, "ControlType"));

        PanelField f;
        f.fieldId = fieldId;
        f.caption = textOf(defs, "fieldname");
        f.ft = textOf(defs, "ft");
        f.rowNo = atLeastOne(defs, "RowNo");
        f.colNo = atLeastOne(defs, "ColNo");
        f.lengthNum = atLeastOne(defs, "lengthnum");
        f.controlType = intOf(defs, "ControlType");
        f.hideLabel = intOf(defs, "hidelabel") == 1;
        f.readOnly = intOf(defs, "readonly") == 1;
        f.keyInput = intOf(defs, "keyinput") == 1;
        f.calcuField = calcu;

        auto* label = new QLabel(f.caption, this);
        label->setObjectName(QStringLiteral("LB_") + fieldId);
        label->setGeometry(labelRect(m_kind, m_unit, f.rowNo, f.colNo, labelWidth(m_kind, f.caption)));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (t.labelColor.isValid()) {
            label->setAutoFillBackground(true);
            QPalette p = label->palette();
            p.setColor(QPalette::Window, t.labelColor);
            label->setPalette(p);
        }
        label->setVisible(!f.hideLabel);
        f.label = label;

        if (QWidget* editor = makeEditor(f)) {
            auto* de = dynamic_cast<zx::DataEditor*>(editor);
            editor->setGeometry(
                editorRect(m_kind, m_unit, f.rowNo, f.colNo, f.lengthNum, f.hideLabel, label->width()));
            int tag = 0;
            de->setReadOnly(f.readOnly || m_locked);
            if (f.readOnly) {
                de->setColor(readOnlyColorFor(f.controlType));
                tag += ReadOnlyTag;
            }
            if (f.keyInput)
                de->setColor(requiredColor());
            // The value shows as its column's format gives it, and whole in the editor's
            // fixed width.
            de->setDisplayFormat(textOf(defs, "displayformat"));
            de->setFitsText(true);
            de->setDataSource(host.record, fieldId);
            if (t.document)
                tag += f.controlType;
            de->setTag(tag);
            attachEvents(editor, f);
            label->setBuddy(editor);
            f.editor = editor;
        }
        m_maxRow = qMax(m_maxRow, f.rowNo);
        m_fields << f;
    }
    defs.first();

    if (!t.fillsWindow)
        setFixedHeight(panelHeight(m_maxRow));
    startRecord();
    setTabOrderByPlace();
    m_built = true;
}

QWidget* FieldPanel::makeEditor(const PanelField& f)
{
    // A plain field is an edit box or, in the documents that say so, a combo box.
    if (f.controlType == ctEdit && traits(m_kind).code1 != Code1::Edit) {
        auto* c = new zx::DbComboBox(this);
        if (traits(m_kind).code1 == Code1::ComboWithoutButton)
            c->setButtonStyle(zx::DbComboBox::ButtonStyle::None);
        c->setObjectName(f.fieldId);
        return c;
    }
    return zx::tpl::newPanelEditor(f.controlType, this, m_host->database(), f.ft, f.fieldId);
}

void FieldPanel::attachEvents(QWidget* editor, const PanelField& f)
{
    const Traits& t = traits(m_kind);
    auto* de = dynamic_cast<zx::DataEditor*>(editor);
    const QString fieldId = f.fieldId;
    const bool lookupCode = f.controlType == ctLookup || f.controlType == ctTextPopup;
    const std::shared_ptr<const Host> host = m_host;
    auto lookUp = [host, fieldId](LookupFrom from) {
        if (host->lookUpCode)
            host->lookUpCode(fieldId, from);
    };

    if (lookupCode) {
        auto* c = static_cast<zx::DbComboBox*>(editor);
        connect(c, &zx::DbComboBox::buttonClicked, this,
                [host, lookUp] { inWindow(*host, [lookUp] { lookUp(LookupFrom::Button); }); });
        // A code typed in a document's header and left by Tab fills what it looks up, as
        // Enter does: a clerk tabs from field to field. First what leaving an edited editor
        // does (the old code's dependent fields cleared), then Enter's lookup; Tab then
        // moves on. A text popup (code 7) opens its dialog on Enter only.
        const bool tabLooksUp = t.document && f.controlType == ctLookup;
        de->onKeyDown = [host, fieldId, de, tabLooksUp, lookUp](QKeyEvent* e) {
            if (!host->window)
                return false;
            if (host->dropsKey && host->dropsKey(e->key()))
                return true;
            if (isEnter(e)) {
                inWindow(*host, [lookUp] { lookUp(LookupFrom::Enter); });
            } else if (tabLooksUp && isTab(e) && de->modified()) {
                // A text the field refused has been said: the editor keeps it for correcting.
                if (!de->commit())
                    return true;
                const QPointer<QWidget> self = de->widget();
                inWindow(*host, [host, fieldId, lookUp] {
                    if (host->leftEdited)
                        host->leftEdited(fieldId);
                    if (host->window)
                        lookUp(LookupFrom::Enter);
                });
                // Where a returned lookup put the keyboard (the next field still empty),
                // it stays, as after Enter.
                return !self || self->window()->focusWidget() != self;
            }
            return false;
        };
        if (f.controlType == ctLookup)
            de->onTyped = [host, fieldId] {
                if (host->window && host->codeTyped)
                    host->codeTyped(fieldId);
            };
    }
    if (t.document && f.controlType != ctCheck) {
        de->onKeyPress = [host, de](QChar& c) {
            if (host->window && host->filterTyped)
                host->filterTyped(de->tag(), c);
        };
    }
    // Our filter runs before the editor's own, which writes the text on leaving and runs
    // Enter's lookup: whether the user had changed it, and where Enter began, are noted first.
    if (t.document || t.exitClears)
        editor->installEventFilter(this);
    if (t.exitClears && (f.controlType == ctEdit || lookupCode)) {
        de->onExit = [this, editor, host, fieldId] {
            const bool changed = m_leftModified.take(editor);
            if (changed && host->leftEdited)
                inWindow(*host, [host, fieldId] { host->leftEdited(fieldId); });
        };
    }
    if (t.changeClears) {
        m_host->record->onFieldChange(fieldId, [host, fieldId](zx::Field&) {
            if (host->window && host->fieldChanged)
                host->fieldChanged(fieldId);
        });
    }
}

bool FieldPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Before the editor's own handling (a lookup may move the focus): where Enter began.
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event)))
        m_enterFrom = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusOut)
        if (auto* de = dynamic_cast<zx::DataEditor*>(watched))
            m_leftModified[watched] = de->modified();
    return QFrame::eventFilter(watched, event);
}

QVector<QWidget*> FieldPanel::editorsInReadingOrder() const
{
    QVector<const PanelField*> placed;
    for (const PanelField& f : m_fields)
        if (f.editor)
            placed << &f;
    std::stable_sort(placed.begin(), placed.end(), [](const PanelField* a, const PanelField* b) {
        return a->rowNo != b->rowNo ? a->rowNo < b->rowNo : a->colNo < b->colNo;
    });
    QVector<QWidget*> out;
    for (const PanelField* f : placed)
        out << f->editor.data();
    return out;
}

void FieldPanel::setTabOrderByPlace()
{
    // The editors are made after the window's other parts: Tab would reach them after the
    // detail grid, in the order of their definitions. They go in reading order (row, then
    // column), and a document's detail grid comes after the last of them.
    const QVector<QWidget*> placed = editorsInReadingOrder();
    for (qsizetype i = 1; i < placed.size(); ++i)
        QWidget::setTabOrder(placed[i - 1], placed[i]);
    if (!placed.isEmpty() && traits(m_kind).document && m_host->window && m_host->tabAfter)
        QWidget::setTabOrder(placed.last(), m_host->tabAfter);
}

bool FieldPanel::focusFirstEditable()
{
    for (QWidget* w : editorsInReadingOrder()) {
        auto* de = dynamic_cast<zx::DataEditor*>(w);
        if (!de || de->readOnly() || !w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void FieldPanel::keyPressEvent(QKeyEvent* event)
{
    // In a document an Enter that its editor left alone moves on as Tab does: past the
    // editors that take no input, and from the last one into the detail grid. Where
    // Enter's own work took the focus elsewhere (a picker, a returned lookup), it stays.
    QWidget* at = QApplication::focusWidget();
    if (traits(m_kind).document && isEnter(event) && !(event->modifiers() & ~Qt::KeypadModifier) && at
        && at == m_enterFrom) {
        focusNextChild();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---------------------------------------------------------------- lookups and layout

QVector<QWidget*> FieldPanel::controls() const
{
    QVector<QWidget*> out;
    out.reserve(2 * m_fields.size());
    for (const PanelField& f : m_fields)
        out << f.label.data() << f.editor.data();
    return out;
}

const FieldPanel::PanelField* FieldPanel::field(const QString& fieldId) const
{
    for (const PanelField& f : m_fields)
        if (f.fieldId.compare(fieldId, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

zx::DataEditor* FieldPanel::editorFor(const QString& fieldId) const
{
    const PanelField* f = field(fieldId);
    return f ? dynamic_cast<zx::DataEditor*>(f->editor.data()) : nullptr;
}

void FieldPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (!m_built || !m_host->window)
        return;
    switch (traits(m_kind).relayout) {
    case Relayout::Never:
        return;
    case Relayout::WhenReady:
        if (!m_host->windowReady || !*m_host->windowReady)
            return;
        break;
    case Relayout::Always:
        break;
    }
    Panel3Resize();
}

void FieldPanel::setLocked(bool locked)
{
    m_locked = locked;
    for (const PanelField& f : m_fields)
        if (auto* de = dynamic_cast<zx::DataEditor*>(f.editor.data()))
            de->setReadOnly(f.readOnly || locked);
}

void FieldPanel::Panel3Resize()
{
    // The definitions go back to the window's own order for the walks that follow; the
    // panel itself places each field from what it kept of it.
    if (zx::DataSet* defs = m_host->fieldDefs; m_host->window && defs && defs->isActive()) {
        defs->setFiltered(false);
        defs->setSort(QString());
    }
    m_unit = columnUnit(m_kind, width());
    for (const PanelField& f : m_fields) {
        if (!f.label)
            continue;
        const QRect r = labelRect(m_kind, m_unit, f.rowNo, f.colNo, f.label->width());
        f.label->move(r.left(), f.label->y());
        if (!f.editor)
            continue;
        const QRect e = editorRect(m_kind, m_unit, f.rowNo, f.colNo, f.lengthNum, f.hideLabel, f.label->width());
        f.editor->setGeometry(e.left(), f.editor->y(), e.width(), f.editor->height());
    }
}
