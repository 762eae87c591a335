/*
 * Binds line edits, combo boxes, date boxes and check boxes to one field of a DataSet. DataEditor
 * holds the shared logic: its Link watches the dataset's signals and a before-post handler, and
 * filters the widget's own events. Text loads from the current row, is marked modified on the
 * first user edit, which also starts an edit, and is written back on commit, focus-out, Enter or a
 * post asked for elsewhere. Free functions search a widget tree for editors by field name.
 */
#include "platform/widgets/DataEditors.h"

#include "platform/data/DataSet.h"
#include "platform/data/Format.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGridParts.h"
#include "platform/widgets/LineEditParts.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOption>
#include <QStyleOptionFrame>

namespace zx {

namespace {

// The drop-down list of a combo: a popup that closes on Escape or on a choice.
class PopupList : public QListWidget {
public:
    // The list is a top-level popup, and closing it disposes of it, so each list lasts only until
    // it closes.
    explicit PopupList(QWidget* owner) : QListWidget(owner)
    {
        setWindowFlags(Qt::Popup);
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
};

} // namespace

// ================================================================ link to the dataset

class DataEditor::Link : public QObject {
public:
    // Installed on the editor widget, the filter lets filterEvent see that widget's events before
    // it handles them.
    explicit Link(DataEditor* owner) : m_owner(owner) { owner->m_self->installEventFilter(this); }
    // Detaching on destruction removes the BeforePost handler from a dataset still alive, so it
    // cannot call into a destroyed editor.
    ~Link() override { detach(); }

    void watch(DataSet* ds)
    {
        detach();
        m_ds = ds;
        if (!ds)
            return;
        // A post asked for elsewhere (a save button, a move) takes what is still being typed.
        m_beforePost = ds->on(DataSetEvent::BeforePost, [this](DataSet&) { m_owner->flushBeforePost(); });
        connect(ds, &DataSet::currentChanged, this, [this] { m_owner->load(); });
        connect(ds, &DataSet::reset, this, [this] { m_owner->load(); });
        connect(ds, &DataSet::rowChanged, this, [this](int row) { m_owner->onRowChanged(row); });
        connect(ds, &DataSet::stateChanged, this, [this] { m_owner->onStateChanged(); });
        // The handler id is dropped because its dataset is going away; load then refreshes the
        // editor.
        connect(ds, &QObject::destroyed, this, [this] {
            m_beforePost = 0;
            m_owner->load();
        });
    }

    void detach()
    {
        if (m_ds) {
            if (m_beforePost)
                m_ds->removeHandler(m_beforePost);
            disconnect(m_ds, nullptr, this, nullptr);
        }
        m_ds = nullptr;
        m_beforePost = 0;
    }

    QPointer<DataSet> m_ds;
    int m_beforePost = 0;
    // keyEvent passes every key on untouched while this is set, and hands it to runKeyHooks by
    // reference.
    bool m_skipHooks = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        return watched == m_owner->m_self && m_owner->filterEvent(e);
    }

private:
    DataEditor* m_owner;
};

// ================================================================ common part

DataEditor::DataEditor(QWidget* self) : m_self(self), m_link(std::make_unique<Link>(this)) {}

// Defined here, where Link is a complete type, as std::unique_ptr<Link>'s deleter needs.
DataEditor::~DataEditor() = default;

// The field name is set before watch so that noteCaption and load read the new field.
void DataEditor::setDataSource(DataSet* ds, const QString& fieldName)
{
    m_fieldName = fieldName;
    m_link->watch(ds);
    noteCaption();
    load();
}

QString DataEditor::caption() const
{
    if (const QWidget* parent = m_self->parentWidget()) {
        const auto labels = parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (const QLabel* l : labels) {
            if (l->buddy() != m_self)
                continue;
            // Example: a buddy label "&Name:" gives "Name"; ampersands go, then surrounding
            // whitespace, then each trailing colon.
            QString t = l->text().remove(QLatin1Char('&')).trimmed();
            while (t.endsWith(QLatin1Char(':')) || t.endsWith(QChar(0xFF1A)))
                t.chop(1);
            if (!t.isEmpty())
                return t;
        }
    }
    // Without a matching non-empty label, the field's display label is used, or the bare field
    // name when no field is found.
    const Field* f = field();
    return f ? f->displayLabel() : m_fieldName;
}

void DataEditor::noteCaption()
{
    // The label beside the editor is the field's caption in the dataset's messages.
    DataSet* ds = dataSet();
    const QString c = caption();
    if (ds && !m_fieldName.isEmpty() && c.compare(m_fieldName, Qt::CaseInsensitive) != 0)
        ds->setCaption(m_fieldName, c);
}

DataSet* DataEditor::dataSet() const
{
    return m_link->m_ds;
}

const QString& DataEditor::dataField() const
{
    return m_fieldName;
}

Field* DataEditor::field() const
{
    DataSet* ds = dataSet();
    return ds && !m_fieldName.isEmpty() ? ds->findField(m_fieldName) : nullptr;
}

void DataEditor::setReadOnly(bool on)
{
    m_readOnly = on;
    updateEditable();
}

void DataEditor::setColor(const QColor& c)
{
    m_color = c;
    applyColor(c);
}

void DataEditor::applyColor(const QColor& c)
{
    QPalette pal = m_self->palette();
    pal.setColor(QPalette::Base, c);
    m_self->setPalette(pal);
}

QString DataEditor::fieldText(const Field& f, bool focused) const
{
    // Focused, the raw string is shown for editing; unfocused, the editor's own display format,
    // when set, overrides the field's display text.
    if (focused)
        return f.asString();
    if (m_displayFormat.isEmpty())
        return f.displayText();
    return fmt::formatValue(f.value(), m_displayFormat);
}

void DataEditor::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    load();
}

void DataEditor::setFitsText(bool on)
{
    m_fitsText = on;
    // Only an unfocused editor is fitted; turning fitting off or having focus restores the own
    // font.
    if (on && !m_self->hasFocus())
        fitText();
    else
        unfitText();
}

namespace {

// The width a line edit leaves for its text: its contents less the text margins, the
// buttons of its actions and the two pixels Qt keeps at either side.
int textRoom(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    int buttons = 0;
    for (const QAction* a : e->actions())
        if (a->isVisible() && !a->icon().isNull())
            ++buttons;
    const int icon = e->style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, e);
    const int margin = e->style()->pixelMetric(QStyle::PM_LineEditIconMargin, nullptr, e);
    const QMargins m = e->textMargins();
    // Example: contents 200 px wide, no text margins and one visible icon action with a 16 px icon
    // and 4 px margin leave 200 - 26 - 4 = 170 px.
    return contents.width() - m.left() - m.right() - buttons * (icon + 6 + margin) - 4;
}

} // namespace

void DataEditor::fitText()
{
    QLineEdit* e = lineEdit();
    if (!e)
        return;
    if (!m_fitsText) {
        // The start shows, not the end a long text scrolled to: nothing to measure for that.
        e->setCursorPosition(0);
        return;
    }
    // The own font is captured only while unfitted, so a font already shrunk never becomes the
    // base for the next fit.
    if (!m_fitted)
        m_ownFont = e->font();
    QFont font = m_ownFont;
    const int room = textRoom(e);
    const QString text = e->text();
    // A room of zero or less skips shrinking, and a text that fits keeps the own font.
    if (room > 0 && QFontMetrics(font).horizontalAdvance(text) > room) {
        // The start shows, in a smaller font down to seven tenths of the own size (a
        // longer text is still cut).
        e->setCursorPosition(0);
        const bool points = m_ownFont.pointSizeF() > 0;
        const qreal own = points ? m_ownFont.pointSizeF() : qreal(m_ownFont.pixelSize());
        // Example: own 10 pt tries 9.5, 9, 8.5 towards 7, stopping at the first size that fits; if
        // none fits, the last tried stays.
        for (qreal size = own * 0.95; size >= own * 0.7; size -= own * 0.05) {
            if (points)
                font.setPointSizeF(size);
            else
                font.setPixelSize(qMax(1, int(size)));
            if (QFontMetrics(font).horizontalAdvance(text) <= room)
                break;
        }
    }
    m_fitted = font != m_ownFont;
    if (e->font() != font)
        e->setFont(font);
}

void DataEditor::unfitText()
{
    QLineEdit* e = lineEdit();
    if (!e || !m_fitted)
        return;
    m_fitted = false;
    e->setFont(m_ownFont);
}

bool DataEditor::canModify() const
{
    DataSet* ds = dataSet();
    const Field* f = field();
    return !m_readOnly && ds && ds->isActive() && f && !f->readOnly() && ds->currentRow() >= 0;
}

void DataEditor::updateEditable()
{
    m_editable = canModify();
    setEditable(m_editable);
    // Tab (and Enter where it moves on) passes over an editor that takes no input; a click
    // still reaches it, to read or copy its text.
    const Qt::FocusPolicy policy = m_self->focusPolicy();
    // m_tabSkipped gives Tab focus back only when this code took it away, so a policy set
    // elsewhere stays.
    if (!m_editable && (policy & Qt::TabFocus)) {
        m_self->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
        m_tabSkipped = true;
    } else if (m_editable && m_tabSkipped) {
        m_self->setFocusPolicy(Qt::FocusPolicy(policy | Qt::TabFocus));
        m_tabSkipped = false;
    }
}

void DataEditor::load()
{
    DataSet* ds = dataSet();
    const Field* f = field();
    // A found field implies a dataset, so ds is dereferenced only when set; m_loaded keeps the raw
    // string onRowChanged compares against.
    const bool hasRow = f && ds->isActive() && ds->currentRow() >= 0;
    m_loaded = hasRow ? f->asString() : QString();
    m_modified = false;
    showText(hasRow ? fieldText(*f, m_self->hasFocus()) : QString());
    if (!m_self->hasFocus())
        fitText();
    updateEditable();
}

void DataEditor::reload()
{
    load();
}

void DataEditor::onRowChanged(int row)
{
    DataSet* ds = dataSet();
    const Field* f = field();
    // m_writing skips the echo of this editor's own write, and other rows are ignored. When the
    // change touched this very field, the typing here is replaced by the new value.
    if (m_writing || !ds || !f || row != ds->currentRow())
        return;
    // Another field of the record changed: what is being typed here stays.
    if (!m_modified || f->asString() != m_loaded)
        load();
}

void DataEditor::onStateChanged()
{
    DataSet* ds = dataSet();
    // Any other state change only refreshes editability.
    if (m_modified && ds && ds->state() == DataSetState::Browse)
        load();  // the edit was discarded
    else
        updateEditable();
}

void DataEditor::userChanged()
{
    // Input that reached a non-editable editor is undone by reloading.
    if (!m_editable) {
        load();
        return;
    }
    if (m_modified)
        return;
    m_modified = true;
    DataSet* ds = dataSet();
    // From Browse the dataset is put into edit; if that throws, guard shows the error and load
    // drops the typing.
    if (ds && ds->state() == DataSetState::Browse && !guard(m_self, [ds] { ds->edit(); }))
        load();
}

void DataEditor::writeNow()
{
    Field* f = field();
    if (!m_modified || !f)
        return;
    // textToWrite runs before the dataset is touched, so if it throws the editor stays modified
    // with its text.
    const QString text = textToWrite(editorText());
    dataSet()->edit();
    m_modified = false;
    {
        // m_modified is cleared and m_writing set for the write, so callbacks it triggers, such as
        // rowChanged or BeforePost, neither reload over the text nor write it again; a throw
        // restores m_modified and propagates.
        QScopedValueRollback<bool> g(m_writing, true);
        try {
            f->setAsString(text);
        } catch (...) {
            m_modified = true;
            throw;
        }
    }
    load();  // as the field now holds it
    if (onTyped)
        onTyped();
}

bool DataEditor::commit()
{
    if (!m_modified || m_writing)
        return true;
    // guard shows any error, and false tells callers such as the Enter handling to stop.
    return guard(m_self, [this] { writeNow(); });
}

void DataEditor::flushBeforePost()
{
    // No guard here: an error from writeNow propagates through the dataset's BeforePost handler to
    // whatever asked for the post.
    if (m_modified && !m_writing)
        writeNow();
}

bool DataEditor::filterEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Show:
        noteCaption(); // its label is in place by now
        return false;
    case QEvent::KeyPress:
        return keyEvent(static_cast<QKeyEvent*>(e));
    case QEvent::FocusIn:
        // Editing gets the full font back, and an unmodified editor reloads to show the raw string
        // instead of the formatted one.
        unfitText();
        if (!m_modified)
            load();
        return false;
    case QEvent::Resize:
        if (!m_self->hasFocus())
            fitText();
        return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        // Another window or a popup of this editor takes the focus: the editor is not left.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // commit can show an error box and run other code, so the QPointer is checked before
        // members are touched.
        QPointer<QWidget> self(m_self);
        commit();
        if (!self)
            return false;
        // A refused text leaves m_modified set and stays shown for correction; otherwise the
        // editor reloads.
        if (!m_modified)
            load();
        if (onExit)
            onExit();
        return false;
    }
    default:
        return false;
    }
}

bool DataEditor::keyEvent(QKeyEvent* e)
{
    if (m_link->m_skipHooks)
        return false;
    QPointer<QWidget> self(m_self);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // What was typed is in the field before Enter's handlers look; a text the field
        // refused has been said once, and the key goes no further.
        if (!commit() || !self)
            return true;
    }
    if (runKeyHooks(e, m_self, m_self, m_link->m_skipHooks))
        return true;
    if (e->key() == Qt::Key_Escape && m_modified) {
        load();  // Escape takes back what was typed
        return true;
    }
    return false;
}

// ================================================================ edit box

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent), DataEditor(this)
{
    // textEdited fires for user input, not for setText, so loading a value never marks the editor
    // modified.
    connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
    // Called in the derived constructor so load's virtual showText and setEditable reach this
    // class's overrides; the editor starts empty and non-editable.
    reload();
}

void DbEdit::showText(const QString& text)
{
    setText(text);
}

// ================================================================ combo box

DbComboBox::DbComboBox(QWidget* parent) : QLineEdit(parent), DataEditor(this)
{
    m_button = addAction(arrowIcon(this), QLineEdit::TrailingPosition);
    connect(m_button, &QAction::triggered, this, &DbComboBox::pressButton);
    connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
    reload();
}

void DbComboBox::setButtonStyle(ButtonStyle style)
{
    m_style = style;
    m_button->setVisible(style != ButtonStyle::None);
    m_button->setIcon(style == ButtonStyle::Ellipsis ? ellipsisIcon(this) : arrowIcon(this));
    // An ellipsis button only emits buttonClicked, so it stays enabled on a read-only field; a
    // drop-down needs an editable one.
    m_button->setEnabled(style == ButtonStyle::Ellipsis || editable());
}

void DbComboBox::showText(const QString& text)
{
    setText(text);
}

void DbComboBox::setEditable(bool on)
{
    QLineEdit::setReadOnly(!on);
    m_button->setEnabled(m_style == ButtonStyle::Ellipsis || on);
}

void DbComboBox::pressButton()
{
    if (m_style == ButtonStyle::Ellipsis) {
        QPointer<DbComboBox> self(this);
        // Typed text is committed first so the button's handler reads it from the field; the
        // QPointer guards the emit.
        commit();
        if (self)
            emit buttonClicked();
    } else if (m_style == ButtonStyle::DropDown && editable()) {
        showList();
    }
}

void DbComboBox::showList()
{
    auto* list = new PopupList(this);
    list->addItems(m_items);
    const QList<QListWidgetItem*> same = list->findItems(text(), Qt::MatchExactly);
    if (!same.isEmpty())
        list->setCurrentItem(same.first());
    const int rowHeight = m_items.isEmpty() ? fontMetrics().height() + 4 : list->sizeHintForRow(0);
    // Example: 20 items give a 12-row list, 3 items a 3-row one, and no items one row sized from
    // the font.
    const int rows = qBound(1, int(m_items.size()), 12);
    list->resize(width(), rows * rowHeight + 2 * list->frameWidth());
    list->move(mapToGlobal(QPoint(0, height())));
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        // The text is taken before close, which disposes of the list and its items.
        const QString t = item->text();
        list->close();
        choose(t);
    });
    connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) {
        const QString t = item->text();
        list->close();
        choose(t);
    });
    m_popup = list;
    list->show();
    // The FocusOut filter lets a popup take the focus without committing, so typed text waits for
    // the choice.
    list->setFocus(Qt::PopupFocusReason);
}

void DbComboBox::choose(const QString& item)
{
    // A non-editable combo ignores the choice; otherwise userChanged marks the text modified and
    // starts the edit before commit writes it.
    if (!editable())
        return;
    setText(item);
    userChanged();
    commit();
}

void DbComboBox::keyPressEvent(QKeyEvent* e)
{
    // F4 or Alt+Down act like the button, so the style decides between opening the list and
    // emitting buttonClicked.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        pressButton();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ================================================================ date editor

DbDateEdit::DbDateEdit(QWidget* parent) : QLineEdit(parent), DataEditor(this)
{
    m_button = addAction(arrowIcon(this), QLineEdit::TrailingPosition);
    // The text may run under the button's spare margin, so a date fits the panel's editors.
    setTextMargins(-2, 0, -8, 0);
    connect(m_button, &QAction::triggered, this, &DbDateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
    selectWholeDateOnEntry(this);
    reload();
}

QDate DbDateEdit::date() const
{
    return fmt::parseDate(text());
}

void DbDateEdit::showText(const QString& text)
{
    setText(text);
}

void DbDateEdit::setEditable(bool on)
{
    QLineEdit::setReadOnly(!on);
    m_button->setEnabled(on);
}

QString DbDateEdit::fieldText(const Field& f, bool) const
{
    // Always "yyyy-mm-dd", whatever the field's own display format; a time is not shown.
    const QString s = f.asString();
    // A stored date-time is cut to its first ten characters before parsing; a string that does not
    // parse is shown as stored.
    const QDate d = fmt::parseDate(s.left(10));
    return d.isValid() ? fmt::dateText(d) : s;
}

QString DbDateEdit::textToWrite(const QString& text) const
{
    return checkedDateText(text, caption());
}

void DbDateEdit::showCalendar()
{
    if (!editable())
        return;
    m_popup = popUpCalendar(this, date(), [this](QDate d) {
        setText(fmt::dateText(d));
        userChanged();
        commit();
    });
}

void DbDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ================================================================ check box

DbCheckBox::DbCheckBox(QWidget* parent) : QCheckBox(parent), DataEditor(this)
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        userChanged();
        commit();
    });
    reload();
}

void DbCheckBox::setValues(const QString& checked, const QString& unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    reload();
}

void DbCheckBox::showText(const QString& text)
{
    const QSignalBlocker block(this);
    setChecked(text == m_checked);
}

void DbCheckBox::setEditable(bool) {}

void DbCheckBox::applyColor(const QColor& c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
    setAutoFillBackground(c.isValid());
}

bool DbCheckBox::hitButton(const QPoint& pos) const
{
    return editable() && QCheckBox::hitButton(pos);
}

void DbCheckBox::keyPressEvent(QKeyEvent* e)
{
    if (!editable() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Select)) {
        e->ignore();
        return;
    }
    QCheckBox::keyPressEvent(e);
}

// ================================================================ finding editors

DataEditor* findEditor(const QWidget* root, const QString& fieldName)
{
    if (!root)
        return nullptr;
    const QString want = fieldName.trimmed();
    // Searches all descendants and returns the first editor whose field matches the trimmed name,
    // ignoring case.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        auto* e = dynamic_cast<DataEditor*>(w);
        if (e && e->dataField().compare(want, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

bool focusEditor(const QWidget* root, const QString& fieldName)
{
    DataEditor* e = findEditor(root, fieldName);
    if (!e)
        return false;
    e->widget()->setFocus(Qt::OtherFocusReason);
    return true;
}

void dropTypedTexts(const QWidget* root)
{
    if (!root)
        return;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* e = dynamic_cast<DataEditor*>(w); e && e->modified())
            e->reload();
}

bool focusFirstEditor(const QWidget* root)
{
    if (!root)
        return false;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        auto* e = dynamic_cast<DataEditor*>(w);
        // Read-only editors, widgets hidden relative to root or disabled, and missing or read-only
        // fields are skipped; the first left in findChildren's order gets focus.
        if (!e || e->readOnly() || !w->isVisibleTo(root) || !w->isEnabled())
            continue;
        if (const Field* f = e->field(); !f || f->readOnly())
            continue;
        w->setFocus(Qt::OtherFocusReason);
        // Typing replaces what the editor shows (a new row's placeholder), not adds to it.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->selectAll();
        return true;
    }
    return false;
}

} // namespace zx
