/*
 * Gives the grid its helper pieces, all reading the grid's columns and data set through a back
 * pointer. GridModel serves cell text, check state, alignment, colour and the record marker, and
 * sends every edit back through DataGrid::writeCell. The column headers lay out multi-part titles
 * as banded levels with a sort arrow above the text. GridDelegate paints check boxes, edit buttons
 * and the current-row tint, and runs the cell editors, which keep their loaded text in the kLoaded
 * property so that only typed changes are written and a refused write is flagged in kRefused. The
 * footer paints each column's footer text and queues a widening of columns too narrow for it, and
 * FrozenView shows the frozen columns over the grid's own model, selection and delegate.
 */
#include "platform/widgets/DataGridParts.h"

#include "platform/data/DataSet.h"
#include "platform/data/Format.h"
#include "platform/widgets/DataGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace zx {

namespace {

const char* const kLoaded = "zxLoaded";  // the text an editor was given, to tell a typed change
const char* const kRefused = "zxRefused";  // the grid refused the editor's text at its last commit

} // namespace

// Draws the ellipsis character, centred in the widget's button-text colour, on a transparent 16×16
// pixmap; it serves as the line edit's action for a column's edit button.
QIcon ellipsisIcon(const QWidget* w)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(w->palette().color(QPalette::ButtonText));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("…"));
    return QIcon(pm);
}

// ================================================================ model

GridModel::GridModel(DataGrid* grid) : DataSetRowModel(grid), m_grid(grid) {}

// Passes the base model's notice that the fields changed on to the grid, which holds the column
// list.
void GridModel::columnsChanged()
{
    m_grid->datasetFieldsChanged();
}

// The column count comes from the grid's columns, not the data set's fields; the children of an
// index have no columns.
int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->columnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    DataSet* ds = dataSet();
    // Nothing is served while the model is resetting or for rows past the data set's end, so views
    // that read during a reset get empty values.
    if (!ds || resetting() || !index.isValid())
        return {};
    const GridColumn* c = m_grid->column(index.column());
    const int row = index.row();
    if (!c || row >= ds->rowCount())
        return {};
    const int fi = c->fieldIndex();
    switch (role) {
    case Qt::DisplayRole: {
        // Columns without a field, and check-box columns, which the delegate draws, show no text.
        if (fi < 0 || c->isCheckBox())
            return {};
        if (c->displayFormat().isEmpty())
            return ds->displayText(row, fi);
        const QVariant v = ds->value(row, fi);
        if (!v.isValid() || v.isNull())
            return QString();
        return fmt::formatValue(v, c->displayFormat());
    }
    case Qt::EditRole:
        return fi < 0 ? QString() : ds->text(row, fi);
    case CheckRole:
        // A cell reads as checked only when its text equals the column's checked value exactly;
        // any other text, including the unchecked value, reads as off.
        return fi >= 0 && ds->text(row, fi) == c->checkedValue();
    case Qt::TextAlignmentRole:
        // The column's horizontal alignment always gains vertical centring.
        return int(c->alignment() | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (c->color().isValid())
            return QBrush(c->color());
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const GridColumn* c = m_grid->column(index.column());
    if (!c || !index.isValid())
        return false;
    if (role == Qt::EditRole)
        return m_grid->writeCell(index, value.toString(), true) == DataGrid::CellWrite::Written;
    if (role == CheckRole && c->isCheckBox())
        return m_grid->writeCell(index, value.toBool() ? c->checkedValue() : c->uncheckedValue(), false) ==
               DataGrid::CellWrite::Written;
    return false;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn* c = m_grid->column(index.column());
    // Check-box columns never get the editable flag, so no editor opens on them; the delegate's
    // editorEvent toggles them instead.
    if (c && !c->isCheckBox() && m_grid->canEditCell(index))
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const GridColumn* c = m_grid->column(section);
        // Title parts are joined one per line; the header's own painting draws them as stacked
        // levels.
        if (c && role == Qt::DisplayRole)
            return c->titleParts().join(QLatin1Char('\n'));
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Any other role answers nothing: an empty text read as a font or a colour is noise.
    if (role != Qt::DisplayRole)
        return {};
    DataSet* ds = dataSet();
    // Only the current row's title shows a marker; other rows, and every row during a reset, show
    // an empty string.
    if (!ds || resetting() || section != ds->currentRow())
        return QString();
    // The record marker: the current row, or the new row being entered.
    return ds->state() == DataSetState::Insert ? QStringLiteral("*") : QStringLiteral("▶");
}

void GridModel::columnUpdated(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    // With no rows only the header is told, since index(0, column) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::rowMarkerChanged(int oldRow, int newRow)
{
    // Told to the row titles alone: the marker changes no size (their column has a fixed
    // width), and the model's signal would lay out every view of the model again on each move.
    QHeaderView* titles = m_grid->verticalHeader();
    const int n = rowCount();
    // Both the old and the new marker rows are refreshed; a row outside the model, such as -1, is
    // skipped.
    for (int r : {oldRow, newRow}) {
        if (r >= 0 && r < n)
            titles->headerDataChanged(Qt::Vertical, r, r);
    }
}

// ================================================================ header

GridHeader::GridHeader(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // Sections may shrink to 4 pixels.
    setMinimumSectionSize(4);
}

// The level count is the largest number of title parts among the visible columns, and at least 1;
// hidden columns add no levels.
int GridHeader::levels() const
{
    int n = 1;
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        const GridColumn* c = m_grid->column(i);
        if (c->visible())
            n = qMax(n, int(c->titleParts().size()));
    }
    return n;
}

int GridHeader::lineHeight() const
{
    // Each title line gets 8 pixels of padding beyond the font height; the strip above the text
    // holds the sort arrow (see sortArrowRect).
    return fontMetrics().height() + 8;
}

QSize GridHeader::sizeHint() const
{
    // The height grows with the level count, e.g. titles of up to three parts and a 14-pixel font
    // give 3 × 22 = 66 pixels.
    return QSize(length(), levels() * lineHeight());
}

GridRowHeader::GridRowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    // As the table's own row header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize GridRowHeader::sizeHint() const
{
    // When the width is pinned, with minimum equal to maximum, that width is used directly instead
    // of measuring the section texts.
    if (minimumWidth() == maximumWidth())
        return QSize(maximumWidth(), defaultSectionSize());
    return QHeaderView::sizeHint();
}

bool GridHeader::pressedOnBand(int logical) const
{
    const GridColumn* c = m_grid->column(logical);
    if (!c || m_pressY < 0)
        return false;
    // own counts the band levels above the column's own title, and a press is on a band when its y
    // lies within them. Example: height 66, three levels and a two-part title give own=1, so bands
    // cover y<22. It is false until a press has been recorded, while m_pressY is negative.
    const int own = int(c->titleParts().size()) - 1;
    return m_pressY < height() * own / levels();
}

void GridHeader::mousePressEvent(QMouseEvent* e)
{
    // The press position and modifiers are stored before the base handler runs and emits its press
    // signals, so pressedOnBand can be asked from them.
    m_pressY = int(e->position().y());
    m_pressModifiers = e->modifiers();
    QHeaderView::mousePressEvent(e);
}

// Draws one header cell in the style's header look with centred text; sortMarker 1 adds an
// upward-pointing triangle and any other non-zero value a downward one, both in the strip above
// the text.
void GridHeader::paintCell(QPainter* painter, const QRect& rect, const QString& text, int sortMarker) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.text = text;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    // Position Middle and section 0 give every cell, band or own title, the same frame.
    opt.section = 0;
    if (isEnabled())
        opt.state |= QStyle::State_Enabled;
    opt.state |= QStyle::State_Raised;
    // The style would draw the sort arrow beside the text, over the title of a narrow
    // column; it goes in the margin above the text instead.
    opt.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    if (sortMarker != 0) {
        const QRect a = sortArrowRect(rect);
        // The arrow is 2h+1 pixels wide, an odd width, and the +0.5 puts its tip over the middle
        // pixel.
        const QPointF tip(a.center().x() + 0.5, sortMarker == 1 ? a.top() : a.bottom() + 1);
        const qreal base = sortMarker == 1 ? a.bottom() + 1 : a.top();
        const QPointF arrow[3] = {tip, QPointF(a.left(), base), QPointF(a.right() + 1, base)};
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(arrow, 3);
    }
    painter->restore();
}

QRect GridHeader::sortArrowRect(const QRect& cell) const
{
    // The strip between the cell's top edge and its text (half the line's padding).
    const int h = qMax(3, (lineHeight() - fontMetrics().height()) / 2 - 1);
    const int w = 2 * h + 1;
    return QRect(cell.left() + (cell.width() - w) / 2, cell.top() + 1, w, h);
}

// For a multi-part title, every band level above the column's own title is painted across the
// whole run of neighbouring visible columns that share those parts. Each member section draws the
// same band rect again. The column's last part fills the levels left below.
void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    const GridColumn* c = m_grid->column(logical);
    if (!c) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    const QStringList parts = c->titleParts();
    const int total = levels();
    // levelTop splits the section's height evenly into the levels, with integer division.
    auto levelTop = [&](int k) { return rect.top() + rect.height() * k / total; };

    // Does the column at a visual position share the first k+1 title parts, and have more below?
    auto shares = [&](int visual, int k) {
        const GridColumn* o = m_grid->column(logicalIndex(visual));
        if (!o)
            return false;
        const QStringList op = o->titleParts();
        // A neighbour whose title ends at this level has its own title cell there, so it does not
        // join the band.
        if (op.size() <= k + 1)
            return false;
        for (int j = 0; j <= k; ++j) {
            if (op[j] != parts[j])
                return false;
        }
        return true;
    };

    const int me = visualIndex(logical);
    // For band level k, the search walks left and then right from this column's visual position,
    // passing over hidden sections and stopping at the first visible column that does not share
    // parts 0..k.
    for (int k = 0; k + 1 < parts.size(); ++k) {
        int first = me;
        int last = me;
        for (int v = me - 1; v >= 0; --v) {
            if (isSectionHidden(logicalIndex(v)))
                continue;
            if (!shares(v, k))
                break;
            first = v;
        }
        for (int v = me + 1; v < count(); ++v) {
            if (isSectionHidden(logicalIndex(v)))
                continue;
            if (!shares(v, k))
                break;
            last = v;
        }
        int left = sectionViewportPosition(logicalIndex(first));
        const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        // Only the part beside the frozen columns shows; the band's title is centred there.
        if (this == m_grid->horizontalHeader())
            left = qMax(left, qMin(m_grid->frozenWidth(), right));
        paintCell(painter, QRect(left, levelTop(k), right - left, levelTop(k + 1) - levelTop(k)), parts[k], 0);
    }
    const int own = int(parts.size()) - 1;
    // The own title spans from its level to the bottom, so a column with fewer parts than levels
    // gets a taller cell; e.g. a one-part title in a three-level header gives own=0 and a cell of
    // the whole height.
    const QRect cell(rect.left(), levelTop(own), rect.width(), rect.bottom() + 1 - levelTop(own));
    paintCell(painter, cell, parts.last(), m_grid->sortMarker(logical));
}

// ================================================================ delegate

GridDelegate::GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QRect GridDelegate::buttonRect(const QRect& cell)
{
    // The edit button is a square as tall as the cell, at most 20 pixels wide, at the cell's right
    // edge.
    const int w = qMin(cell.height(), 20);
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

QRect GridDelegate::checkRect(const QRect& cell, const QWidget* widget)
{
    QStyle* st = widget ? widget->style() : QApplication::style();
    const int w = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = st->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    // The check indicator takes the style's indicator size and is centred in the cell.
    return QRect(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn* c = m_grid->column(index.column());
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = option.widget;
    QStyle* st = w ? w->style() : QApplication::style();

    DataSet* ds = m_grid->dataSet();
    // The current-row tint applies only to cells that are not selected: the cell's background, or
    // else the palette base, is mixed three parts to one with the highlight colour, e.g. a red of
    // 255 and a highlight red of 0 give (255*3+0)/4 = 191.
    if (m_grid->rowHighlight() && ds && index.row() == ds->currentRow() && !(opt.state & QStyle::State_Selected)) {
        const QColor base = opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush.color()
                                                                        : opt.palette.color(QPalette::Base);
        const QColor hl = opt.palette.color(QPalette::Highlight);
        opt.backgroundBrush = QColor((base.red() * 3 + hl.red()) / 4, (base.green() * 3 + hl.green()) / 4,
                                     (base.blue() * 3 + hl.blue()) / 4);
    }

    if (c && c->isCheckBox()) {
        // The text is cleared so that the item draws only its background and frame; the indicator
        // is drawn over it without the focus state.
        opt.text.clear();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionViewItem box = opt;
        box.rect = checkRect(opt.rect, w);
        box.state &= ~QStyle::State_HasFocus;
        box.state |= index.data(GridModel::CheckRole).toBool() ? QStyle::State_On : QStyle::State_Off;
        st->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, w);
        return;
    }
    // The button is drawn only on the current cell, and the text area is narrowed to end left of
    // it.
    if (c && c->editButton() && index == m_grid->currentIndex()) {
        const QRect br = buttonRect(opt.rect);
        QStyleOptionViewItem text = opt;
        text.rect.setRight(br.left() - 1);
        st->drawControl(QStyle::CE_ItemViewItem, &text, painter, w);
        QStyleOptionButton b;
        b.rect = br;
        b.text = QStringLiteral("…");
        b.palette = opt.palette;
        b.state = QStyle::State_Raised | (opt.state & QStyle::State_Enabled);
        st->drawControl(QStyle::CE_PushButton, &b, painter, w);
        return;
    }
    st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    GridColumn* c = m_grid->column(index.column());
    // Check-box columns get no editor: returning nullptr leaves them to editorEvent.
    if (!c || c->isCheckBox())
        return nullptr;
    // A persistent index follows the cell if rows move while the editor is open, so the connected
    // lambdas name the right cell.
    const QPersistentModelIndex at(index);
    DataGrid* grid = m_grid;
    QWidget* editor = nullptr;
    if (!c->pickList().isEmpty()) {
        auto* cb = new QComboBox(parent);
        cb->setEditable(true);
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->setCompleter(nullptr);  // typed text stays as typed
        cb->setFrame(false);
        cb->setMaxVisibleItems(16);
        cb->addItems(c->pickList());
        // The list as wide as its longest choice, however narrow the column is.
        int longest = 0;
        for (const QString& choice : c->pickList())
            longest = std::max(longest, cb->fontMetrics().horizontalAdvance(choice));
        // The popup is at least as wide as the longest choice plus two scroll-bar widths.
        cb->view()->setMinimumWidth(longest + 2 * cb->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        // Typing into the combo's line edit, or picking from its list, tells the grid that the
        // cell edit has begun; loading text with setEditText emits neither signal.
        connect(cb->lineEdit(), &QLineEdit::textEdited, grid, [grid, at] { grid->beginCellEdit(at); });
        connect(cb, &QComboBox::activated, grid, [grid, at] { grid->beginCellEdit(at); });
        editor = cb;
    } else {
        auto* le = new QLineEdit(parent);
        le->setFrame(false);
        le->setAlignment(c->alignment() | Qt::AlignVCenter);
        if (c->editButton()) {
            QAction* a = le->addAction(ellipsisIcon(le), QLineEdit::TrailingPosition);
            connect(a, &QAction::triggered, grid, [grid, at] { grid->pressEditButton(at); });
        }
        connect(le, &QLineEdit::textEdited, grid, [grid, at] { grid->beginCellEdit(at); });
        editor = le;
    }
    // The delegate remembers the newest editor and its cell until destroyEditor clears them.
    m_editor = editor;
    m_editorIndex = index;
    return editor;
}

QString GridDelegate::editorText(const QWidget* editor)
{
    // A combo's text is its edit text, which may be typed and need not be one of the choices.
    if (auto* cb = qobject_cast<const QComboBox*>(editor))
        return cb->currentText();
    if (auto* le = qobject_cast<const QLineEdit*>(editor))
        return le->text();
    return {};
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    // kLoaded holds the text last loaded or last written; if the model still holds that text while
    // the editor shows something else, the typing is kept rather than reloaded.
    const QVariant loaded = editor->property(kLoaded);
    // Another field of the row changed while this one is being typed: keep the typing.
    if (loaded.isValid() && text == loaded.toString() && editorText(editor) != text)
        return;
    if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        // Setting index -1 first leaves no choice selected, so the edit text alone carries the
        // value.
        cb->setCurrentIndex(-1);
        cb->setEditText(text);
        cb->lineEdit()->selectAll();  // typing replaces the value, as in a plain cell
    } else if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        le->setText(text);
        le->selectAll();
    }
    // Stored after loading, so that changed() compares the typing against this text.
    editor->setProperty(kLoaded, text);
}

bool GridDelegate::changed(const QWidget* editor)
{
    // An editor counts as changed when its text differs from the text last loaded or written.
    return editorText(editor) != editor->property(kLoaded).toString();
}

void GridDelegate::writeChange(QWidget* editor, const std::function<bool(const QString&)>& write)
{
    if (!changed(editor))
        return;  // nothing typed: the field is left alone
    const QString text = editorText(editor);
    const QVariant before = editor->property(kLoaded);
    // kLoaded takes the new text before the write, so a reload caused by the write itself finds no
    // typing to keep; if write returns false or throws, the scope guard restores the old text and
    // sets kRefused, so the editor still reads as changed.
    editor->setProperty(kLoaded, text);
    QPointer<QWidget> ed(editor);
    bool taken = false;
    const auto refused = qScopeGuard([&] {
        if (!taken && ed) {
            ed->setProperty(kLoaded, before);
            ed->setProperty(kRefused, true);
        }
    });
    taken = write(text);
}

bool GridDelegate::commit(QWidget* editor)
{
    QPointer<QWidget> ed(editor);
    editor->setProperty(kRefused, false);
    emit commitData(editor);
    // The commit succeeds when the editor was destroyed during commitData, when its write was not
    // refused, or when it no longer differs from its loaded text.
    return !ed || !ed->property(kRefused).toBool() || !changed(ed);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The grid's write rather than the model's setData(), which cannot tell a refused text
    // from one left alone (a cell that takes no typing).
    writeChange(editor, [&](const QString& text) {
        // Anything other than Refused counts as taken, including a cell left alone, so only a real
        // refusal keeps the editor's text marked as changed.
        return m_grid->writeCell(index, text, true) != DataGrid::CellWrite::Refused;
    });
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor covers the whole cell; a line edit's trailing action sits inside it where the
    // painted button was.
    editor->setGeometry(option.rect);
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Only the remembered editor is forgotten; destroying an older editor leaves the record of the
    // newest one alone.
    if (editor == m_editor) {
        m_editor = nullptr;
        m_editorIndex = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const GridColumn* c = m_grid->column(index.column());
    if (c && c->isCheckBox() && event) {
        switch (event->type()) {
        // A left-button release inside the cell toggles it; a double click is swallowed; Space or
        // Select toggles it from the keyboard.
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint())) {
                m_grid->toggleCheck(index);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Select) {
                m_grid->toggleCheck(index);
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }
    if (c && c->editButton() && event &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && index == m_grid->currentIndex() &&
            buttonRect(option.rect).contains(me->position().toPoint())) {
            // The button's own click: it opens no cell editor on the way.
            if (event->type() == QEvent::MouseButtonPress)
                m_grid->pressEditButton(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    // Key presses in an editor go first to the grid's editorKey; the keys it handles reach neither
    // the editor nor the base filter.
    if (editor && event->type() == QEvent::KeyPress && m_grid->editorKey(editor, static_cast<QKeyEvent*>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(watched, event);
}

// ================================================================ footer

GridFooter::GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid)
{
    // paintEvent fills its whole rect, so no erase is needed before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect GridFooter::textRect(const QRect& cell)
{
    // The text is inset 3 pixels on the left and 4 on the right.
    return cell.adjusted(3, 0, -4, 0);
}

QString GridFooter::shownText(int column) const
{
    // Until its column is widened, a sum wider than it is cut with a mark, never clipped
    // at the side so that its first digits silently go missing.
    const QRect cell(0, 0, m_grid->horizontalHeader()->sectionSize(column), height());
    return fontMetrics().elidedText(m_grid->footerTextAtHand(column), m_grid->textElideMode(), textRect(cell).width());
}

int GridFooter::wholeWidth(int column) const
{
    const QString text = m_grid->footerTextAtHand(column);
    if (text.isEmpty())
        return 0;
    // The whole width is the text's advance plus the 7-pixel inset plus 1; any cell gives the same
    // inset, and 1000 is just wide enough. Example: text 50 pixels wide needs 58.
    const QRect cell(0, 0, 1000, height());
    return fontMetrics().horizontalAdvance(text) + cell.width() - textRect(cell).width() + 1;
}

void GridFooter::widenCutColumns()
{
    // Cleared first, so that the next paint may queue another pass.
    m_widening = false;
    QHeaderView* h = m_grid->horizontalHeader();
    for (int i = 0; i < m_grid->columnCount(); ++i)
        if (!h->isSectionHidden(i) && h->sectionSize(i) < wholeWidth(i))
            h->resizeSection(i, wholeWidth(i));
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The footer is filled with the grid's footer colour and ruled along its top; each column then
    // adds a line at its right edge.
    p.fillRect(rect(), m_grid->footerColor());
    const QColor line = palette().color(QPalette::Mid);
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);

    QHeaderView* h = m_grid->horizontalHeader();
    // x0 is the viewport's x taken relative to the footer's x, so header positions line up with
    // the cells above.
    const int x0 = m_grid->viewport()->x() - x();
    const int frozenRight = x0 + m_grid->frozenWidth();
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (h->isSectionHidden(i))
            continue;
        const bool frozen = i < m_grid->frozenColumns();
        // Frozen columns use their fixed section positions because they do not scroll; the rest
        // use viewport positions and are clipped right of the frozen width, so they never draw
        // under the frozen part.
        const int left = x0 + (frozen ? h->sectionPosition(i) : h->sectionViewportPosition(i));
        const QRect cell(left, 1, h->sectionSize(i), height() - 1);
        p.save();
        if (!frozen)
            p.setClipRect(QRect(frozenRight, 0, width() - frozenRight, height()));
        p.setPen(line);
        p.drawLine(cell.right(), 0, cell.right(), height());
        const QString text = shownText(i);
        // A figure cut here widens its column, after this drawing: a footer shows its sum whole.
        if (!m_widening && h->sectionSize(i) < wholeWidth(i)) {
            m_widening = true;
            QMetaObject::invokeMethod(this, &GridFooter::widenCutColumns, Qt::QueuedConnection);
        }
        if (!text.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            const GridColumn* c = m_grid->column(i);
            p.drawText(textRect(cell), int(c->alignment() | Qt::AlignVCenter), text);
        }
        p.restore();
    }
}

// ================================================================ frozen columns

FrozenView::FrozenView(DataGrid* grid) : QTableView(grid), m_grid(grid)
{
    // The view gets its own header but shares the grid's model, selection model and delegate, so
    // selection, painting and editing match the main view.
    setHorizontalHeader(new GridHeader(grid, this));
    setModel(grid->model());
    setSelectionModel(grid->selectionModel());
    setItemDelegate(grid->itemDelegate());
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    setFrameStyle(QFrame::NoFrame);
    // The view keeps no scroll bars of its own.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
}

bool FrozenView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click here waits for its editor as a click in the grid does, and a key ends the wait.
    if (trigger == SelectedClicked)
        return QTableView::edit(index, NoEditTriggers, event) || m_grid->armClickEdit(index);
    // Every other trigger is reported to the grid before the base view tries to open the editor.
    m_grid->noteEditTrigger(trigger);
    return QTableView::edit(index, trigger, event);
}

void FrozenView::focusInEvent(QFocusEvent*)
{
    // Keys belong to the grid; a closed cell editor hands the focus back there.
    m_grid->setFocus();
}

} // namespace zx
