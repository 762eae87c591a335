#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/Format.h"
#include "platform/db/Errors.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGridParts.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>

namespace zx {

namespace {

// Reading the rest of a long list (for a sum, a sort, an export, ...) shows its progress
// after half a second; Esc or the button cancels it.
void installFetchProgress()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    DataSet::setFetchProgress([](const DataSet&, qint64 read, qint64 total) {
        static QPointer<QProgressDialog> box;
        if (total >= 0 && read >= total) {
            delete box.data();
            return true;
        }
        if (!box) {
            box = new QProgressDialog(QStringLiteral("正在读取记录……"), QStringLiteral("取消"), 0, 0);
            box->setWindowModality(Qt::ApplicationModal);
            box->setMinimumDuration(500);
            box->setAutoClose(false);
            box->setAutoReset(false);
        }
        box->setMaximum(total > 0 && total < INT_MAX ? int(total) : 0);
        box->setValue(int(std::min<qint64>(read, INT_MAX)));  // a modal box lets events through here
        if (box && box->wasCanceled()) {
            delete box.data();
            return false;
        }
        return true;
    });
}

} // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    installFetchProgress();
    m_footer = new GridFooter(this);
    m_footer->hide();
    m_model = new GridModel(this);
    m_header = new GridHeader(this, this);
    setHorizontalHeader(m_header);
    setVerticalHeader(new GridRowHeader(this));
    QTableView::setModel(m_model);
    m_delegate = new GridDelegate(this);
    setItemDelegate(m_delegate);

    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setSelectionBehavior(SelectItems);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    m_clickEdit.setSingleShot(true);
    connect(&m_clickEdit, &QTimer::timeout, this, [this] { openClickedEditor(); });
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setFixedWidth(18);

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) { titlePressed(m_header, logical); });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_applyingLayout && size > 0) {
            if (GridColumn* c = column(logical))
                c->m_width = size;
            if (m_frozenView && logical < m_frozen) {
                QScopedValueRollback<bool> g(m_applyingLayout, true);
                m_frozenView->setColumnWidth(logical, size);
            }
        }
        placeFrozenView();
        m_footer->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // A title band beside frozen columns is centred on its visible part: redrawn, not shifted.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_header->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_selectionOrder.clear();
        m_selectedSet.clear();
        m_markerRow = -1;
        applyColumnLayout();
        syncFromDataSet();
        m_footer->update();
    });
}

DataGrid::~DataGrid()
{
    // An open cell editor still signals while the grid goes away (its focus leaves as the
    // grid hides); by then this object would be only a QWidget, so cut the editors off first.
    const auto parts = findChildren<QObject*>();
    for (QObject* part : parts)
        disconnect(part, nullptr, this, nullptr);
    if (m_ds) {
        for (int id : m_handlerIds)
            m_ds->removeHandler(id);
        disconnect(m_ds, nullptr, this, nullptr);
    }
    delete m_frozenView;
    m_frozenView = nullptr;
}

// ---------------------------------------------------------------- dataset

void DataGrid::setDataSet(DataSet* ds)
{
    if (m_ds == ds)
        return;
    if (m_ds) {
        for (int id : m_handlerIds)
            m_ds->removeHandler(id);
        disconnect(m_ds, nullptr, this, nullptr);
    }
    m_handlerIds.clear();
    m_sort.clear();
    m_sortText.clear();
    m_newRowArmed = m_newRowClean = m_newRowByMove = false;
    m_ds = ds;
    if (ds) {
        m_handlerIds.push_back(ds->on(DataSetEvent::AfterScroll, [this](DataSet&) { onDataSetAfterScroll(); }));
        m_handlerIds.push_back(ds->on(DataSetEvent::BeforePost, [this](DataSet&) { onBeforePost(); }));
    }
    m_model->setDataSet(ds);  // the model hears the dataset first, then the grid
    if (!ds)
        return;
    connect(ds, &DataSet::currentChanged, this, [this] { syncFromDataSet(); });
    connect(ds, &DataSet::stateChanged, this, [this] { onStateChanged(); });
    connect(ds, &DataSet::rowChanged, this, [this](int row) {
        if (m_ds && m_ds->state() == DataSetState::Insert && !m_newRowArmed && !m_makingRow && row == m_ds->currentRow())
            m_newRowClean = false;
        m_footer->update();
    });
    connect(ds, &DataSet::rowInserted, m_footer, qOverload<>(&QWidget::update));
    connect(ds, &DataSet::rowRemoved, m_footer, qOverload<>(&QWidget::update));
    connect(ds, &DataSet::sumsReady, m_footer, qOverload<>(&QWidget::update));
    m_wasInserting = ds->state() == DataSetState::Insert;
    for (const auto& c : m_columns)
        c->noteCaption();
    syncFromDataSet();
}

DataSet* DataGrid::dataSet() const
{
    return m_ds;
}

void DataGrid::datasetFieldsChanged()
{
    for (auto& c : m_columns)
        c->m_fieldIndex = -2;
    if (!m_columns.empty() && !m_columns.front()->m_auto)
        return;
    // No columns of its own: one per visible field, kept while the fields stay the same.
    QStringList names;
    if (m_ds) {
        for (int i = 0; i < m_ds->fieldCount(); ++i) {
            if (m_ds->field(i)->visible())
                names << m_ds->field(i)->fieldName();
        }
    }
    QStringList have;
    for (auto& c : m_columns)
        have << c->fieldName();
    if (names == have)
        return;
    m_columns.clear();
    for (const QString& n : names) {
        m_columns.emplace_back(new GridColumn(this, n));
        m_columns.back()->m_auto = true;
    }
}

// ---------------------------------------------------------------- columns

GridColumn* DataGrid::addColumn(const QString& fieldName)
{
    if (!m_columns.empty() && m_columns.front()->m_auto) {
        m_model->beginColumnReset();
        m_columns.clear();
        m_model->endColumnReset();
    }
    const int at = columnCount();
    m_model->beginAddColumn(at);
    m_columns.emplace_back(new GridColumn(this, fieldName));
    m_model->endAddColumn();
    applyColumnLayout();
    return m_columns.back().get();
}

void DataGrid::clearColumns()
{
    m_model->beginColumnReset();
    m_columns.clear();
    datasetFieldsChanged();
    m_model->endColumnReset();
}

GridColumn* DataGrid::column(int index) const
{
    return index >= 0 && index < columnCount() ? m_columns[size_t(index)].get() : nullptr;
}

QList<GridColumn*> DataGrid::columns() const
{
    QList<GridColumn*> out;
    for (auto& c : m_columns)
        out << c.get();
    return out;
}

GridColumn* DataGrid::findColumn(const QString& fieldName) const
{
    const QString want = fieldName.trimmed();
    for (auto& c : m_columns) {
        if (c->fieldName().compare(want, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

GridColumn* DataGrid::columnByField(const QString& fieldName) const
{
    if (GridColumn* c = findColumn(fieldName))
        return c;
    throw FieldError(QStringLiteral("表格中没有字段 '%1' 的列").arg(fieldName));
}

void DataGrid::columnChanged(GridColumn* c, bool layout)
{
    const int i = c->index();
    if (i < 0)
        return;
    if (layout)
        applyColumnLayout();
    m_model->columnUpdated(i);
    m_header->viewport()->update();
    if (m_frozenView)
        m_frozenView->horizontalHeader()->viewport()->update();
    m_footer->update();
}

DataGrid::ColumnBatch::ColumnBatch(DataGrid& grid) : m_grid(&grid)
{
    ++grid.m_columnBatches;
}

DataGrid::ColumnBatch::~ColumnBatch()
{
    if (!m_grid || --m_grid->m_columnBatches > 0 || !m_grid->m_layoutPending)
        return;
    m_grid->m_layoutPending = false;
    m_grid->applyColumnLayout();
}

void DataGrid::applyColumnLayout()
{
    if (m_columnBatches > 0) {
        m_layoutPending = true;
        return;
    }
    {
        QScopedValueRollback<bool> g(m_applyingLayout, true);
        for (int i = 0; i < columnCount(); ++i) {
            const GridColumn* c = column(i);
            setColumnHidden(i, false);
            setColumnWidth(i, c->width());
            setColumnHidden(i, !c->visible());
            if (m_frozenView) {
                m_frozenView->setColumnHidden(i, false);
                m_frozenView->setColumnWidth(i, c->width());
                m_frozenView->setColumnHidden(i, i >= m_frozen || !c->visible());
            }
        }
    }
    if (m_frozenView) {
        m_frozenView->setVisible(m_frozen > 0 && columnCount() > 0);
        m_frozenView->relayout();
    }
    m_header->updateGeometry();
    updateGeometries();
    viewport()->update();
}

bool DataGrid::canEditRow(int row) const
{
    if (m_ops.testFlag(OpUpdate))
        return true;
    // Without update rights only the new row being entered takes input.
    return m_ds && m_ds->state() == DataSetState::Insert && row == m_ds->currentRow() &&
           (m_ops & (OpInsert | OpAppend));
}

bool DataGrid::canEditCell(const QModelIndex& index) const
{
    return index.isValid() && canEditCellAt(index.row(), index.column());
}

bool DataGrid::canEditCellAt(int row, int col) const
{
    if (!m_ds || !m_ds->isActive())
        return false;
    const GridColumn* c = column(col);
    if (!c || c->readOnly())
        return false;
    const Field* f = c->field();
    if (!f || f->readOnly())
        return false;
    return canEditRow(row);
}

// ---------------------------------------------------------------- current cell

int DataGrid::selectedIndex() const
{
    const QModelIndex cur = currentIndex();
    if (cur.isValid())
        return cur.column();
    return m_lastColumn >= 0 && m_lastColumn < columnCount() ? m_lastColumn : -1;
}

void DataGrid::setSelectedIndex(int col)
{
    if (col < 0 || col >= columnCount())
        return;
    m_lastColumn = col;
    const int row = m_ds ? m_ds->currentRow() : -1;
    if (row >= 0 && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row, col));
}

QString DataGrid::selectedField() const
{
    const GridColumn* c = column(selectedIndex());
    return c ? c->fieldName() : QString();
}

void DataGrid::setSelectedField(const QString& fieldName)
{
    setSelectedIndex(columnByField(fieldName)->index());
}

void DataGrid::syncFromDataSet()
{
    const int row = m_ds && m_ds->isActive() ? m_ds->currentRow() : -1;
    if (row != m_markerRow) {
        m_model->rowMarkerChanged(m_markerRow, row);
        m_markerRow = row;
    }
    if (row < 0 || row >= m_model->rowCount() || columnCount() == 0)
        return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    int col = cur.isValid() ? cur.column() : m_lastColumn;
    if (col < 0 || col >= columnCount())
        col = 0;
    // A multi-row selection the user built stays as it is; a lone row selected by a plain
    // click is only where the cursor was, and moves with it rather than staying lit.
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (m_multiSelect) {
        const QModelIndexList sel = selectionModel()->selectedRows();
        const bool loneOldRow = sel.size() == 1 && cur.isValid() && sel.first().row() == cur.row();
        how = loneOldRow ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                         : QItemSelectionModel::NoUpdate;
    }
    QScopedValueRollback<bool> g(m_syncing, true);
    selectionModel()->setCurrentIndex(m_model->index(row, col), how);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current != m_clickEditIndex)
        m_clickEdit.stop();
    QTableView::currentChanged(current, previous);  // an editor of the previous cell writes here
    if (current.isValid())
        m_lastColumn = current.column();
    if (m_rowHighlight && current.row() != previous.row()) {
        viewport()->update();
        if (m_frozenView)
            m_frozenView->viewport()->update();
    }
    // The view moves its current cell off a row the dataset is taking away; the dataset
    // then says where its cursor is.
    if (m_syncing || !m_ds || m_model->changingRows() || !current.isValid() || current.row() == m_ds->currentRow())
        return;
    moveDataSetTo(current.row());
}

void DataGrid::moveDataSetTo(int row)
{
    const qint64 target = m_ds->bookmarkAt(row);
    const bool ok = guard(this, [&] {
        // A row appended by moving past the end that the user left without entering
        // anything is dropped, not saved.
        if (m_ds->state() == DataSetState::Insert && m_newRowByMove && m_newRowClean && m_ds->bookmark() != target)
            m_ds->discardEdit();
        if (target != 0 && m_ds->bookmark() != target)
            m_ds->gotoBookmark(target);
    });
    if (!ok || !m_ds || currentIndex().row() != m_ds->currentRow()) {
        // The move was refused (e.g. the record could not be posted): back to the dataset's row,
        // once the mouse or key handling that asked for the move is over.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<DataGrid>(this)] {
                if (self && self->m_ds && self->currentIndex().row() != self->m_ds->currentRow()) {
                    const int keep = self->m_lastColumn;
                    self->selectionModel()->clearCurrentIndex();
                    self->m_lastColumn = keep;
                    self->syncFromDataSet();
                }
            },
            Qt::QueuedConnection);
    }
}

void DataGrid::onStateChanged()
{
    const bool inserting = m_ds && m_ds->state() == DataSetState::Insert;
    if (inserting && !m_wasInserting) {
        // The new record's own handlers fill in defaults; only what comes after counts.
        m_newRowArmed = true;
        m_newRowClean = false;
        m_newRowByMove = m_appendingByMove;
    } else if (!inserting) {
        m_newRowArmed = m_newRowClean = m_newRowByMove = false;
    }
    m_wasInserting = inserting;
    if (m_markerRow >= 0)
        m_model->rowMarkerChanged(m_markerRow, m_markerRow);
    m_footer->update();
}

void DataGrid::onDataSetAfterScroll()
{
    if (m_newRowArmed) {
        m_newRowArmed = false;
        m_newRowClean = m_ds && m_ds->state() == DataSetState::Insert;
    }
}

void DataGrid::onBeforePost()
{
    // A post asked for elsewhere (a save button, a move) takes the text still in the cell editor.
    QWidget* ed = m_delegate->openEditor();
    const QModelIndex idx = m_delegate->openEditorIndex();
    if (!ed || !idx.isValid() || !m_ds || idx.row() != m_ds->currentRow())
        return;
    GridColumn* c = column(idx.column());
    if (!c || !canEditCell(idx))
        return;
    bool typed = false;
    GridDelegate::writeChange(ed, [&](const QString& text) {
        QString t = text;
        if (acceptTyped(*c, t)) {
            if (Field* f = c->field())
                typed = m_model->writeCell(idx.row(), *f, t);
        }
        return true;
    });
    if (typed)
        emit cellTyped(c);
}

bool DataGrid::commitEdit()
{
    QWidget* ed = m_delegate->openEditor();
    if (!ed)
        return true;
    emit m_delegate->commitData(ed);
    // A text the field refused is not taken for the editor's loaded text.
    return !m_delegate->openEditor() || !GridDelegate::changed(ed);
}

bool DataGrid::acceptTyped(GridColumn& c, QString& text)
{
    if (c.dateInput())
        text = checkedDateText(text, c.caption());
    return !c.updateData || c.updateData(c, text);
}

bool DataGrid::dropBlankRow()
{
    if (!commitEdit())
        return false;
    if (m_ds && m_ds->state() == DataSetState::Insert && m_newRowByMove && m_newRowClean)
        guard(this, [&] { m_ds->discardEdit(); });
    return true;
}

void DataGrid::editNewRow()
{
    if (!m_ds || m_ds->state() != DataSetState::Insert || columnCount() == 0)
        return;
    const int row = m_ds->currentRow();
    int first = -1;
    for (int c = 0; c < columnCount() && first < 0; ++c) {
        if (column(c)->visible() && !isColumnHidden(c) && canEditCell(m_model->index(row, c)))
            first = c;
    }
    if (first < 0)
        return;
    setSelectedIndex(first);
    scrollTo(m_model->index(row, first));
    setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- writing

DataGrid::CellWrite DataGrid::writeCell(const QModelIndex& index, const QString& typed, bool isTyped)
{
    // An editor left open on a row the dataset has since moved away from writes nothing.
    if (m_syncing || !m_ds || m_model->changingRows() || !index.isValid())
        return CellWrite::Left;
    return writeCellAt(index.row(), index.column(), typed, isTyped);
}

DataGrid::CellWrite DataGrid::writeCellAt(int row, int col, const QString& typed, bool isTyped)
{
    GridColumn* c = column(col);
    if (!c || !canEditCellAt(row, col))
        return CellWrite::Left;
    bool written = false;
    const bool refused = !guard(this, [&] {
        QString text = typed;
        if (isTyped && !acceptTyped(*c, text))
            return;
        if (Field* f = c->field())
            written = m_model->writeCell(row, *f, text);
    });
    if (refused)
        return CellWrite::Refused;
    if (!written)
        return CellWrite::Left;
    if (isTyped)
        emit cellTyped(c);
    return CellWrite::Written;
}

void DataGrid::beginCellEdit(const QModelIndex& index)
{
    // The first keystroke in a cell puts the record in edit state, as typing in an editor does.
    if (!m_ds || !index.isValid() || index.row() != m_ds->currentRow() || m_ds->state() != DataSetState::Browse)
        return;
    guard(this, [&] { m_ds->edit(); });
}

void DataGrid::toggleCheck(const QModelIndex& index)
{
    const GridColumn* c = column(index.column());
    if (!c || !c->isCheckBox() || !m_ds || index.row() != m_ds->currentRow() || !canEditCell(index))
        return;
    const bool on = index.data(GridModel::CheckRole).toBool();
    writeCell(index, on ? c->uncheckedValue() : c->checkedValue(), false);
}

void DataGrid::pressEditButton(const QModelIndex& index)
{
    GridColumn* c = column(index.column());
    if (!c)
        return;
    commitEdit();  // what was typed is the field's text when the button's handler looks
    emit editButtonClicked(c);
}

// ---------------------------------------------------------------- keys

bool DataGrid::runKeyHooks(QKeyEvent* e, QWidget* target)
{
    return KeyHooks::runKeyHooks(e, this, target, m_skipHooks);
}

void DataGrid::keyPressEvent(QKeyEvent* e)
{
    // The keyboard takes over from a click waiting to open the cell: a typed character
    // opens the editor now (below), any other key acts on the cell as it is.
    if (e->key() < Qt::Key_Shift || e->key() > Qt::Key_ScrollLock)
        m_clickEdit.stop();
    const bool hooksRan = m_skipHooks || (m_delegate->openEditor() && e == m_lastEditorKey);
    if (!hooksRan) {
        QPointer<DataGrid> self(this);
        if (runKeyHooks(e, this) || !self)
            return;
    }
    handleKey(e);
}

bool DataGrid::focusNextPrevChild(bool next)
{
    // The cell editor of a row the dataset moves away (a posted row taking its place in
    // the sort) hides and hands the focus on: the grid keeps it, and the current cell stays
    // on that record and column instead of stepping on as for Tab.
    if (m_model->changingRows()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void DataGrid::handleKey(QKeyEvent* e)
{
    QPointer<DataGrid> self(this);
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (editActionKey(e)) {
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        if (self && m_enterAsTab)
            moveToNextCell(true);
        e->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (mods & Qt::AltModifier)
            break;
        if (mods & Qt::ControlModifier)
            leaveGrid(e->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        else
            tabKey(e->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        e->accept();
        return;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier) {
            if (allows(OpInsert))
                insertRow();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (mods == Qt::ControlModifier) {
            deleteRow();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (m_ds && m_ds->isActive() && m_ds->canFetchMore() && m_ds->currentRow() == m_ds->rowCount() - 1)
            m_ds->fetchMore();  // the last row read is not the last row: the next packet, then down
        if (mods == Qt::NoModifier && m_ds && m_ds->isActive() &&
            (m_ds->isEmpty() || m_ds->currentRow() == m_ds->rowCount() - 1)) {
            if (!(m_ds->state() == DataSetState::Insert && m_newRowClean) && allows(OpAppend))
                appendRow();
            e->accept();
            return;
        }
        break;
    case Qt::Key_End:
        // Ctrl+End goes to the last record, not the last one read so far (cancelled: the last read).
        if ((mods & Qt::ControlModifier) && m_ds && m_ds->isActive() && m_ds->canFetchMore())
            guard(this, [&] { m_ds->fetchAll(); });
        if (!self)
            return;
        break;
    case Qt::Key_Escape:
        if (m_ds && (m_ds->state() == DataSetState::Edit || m_ds->state() == DataSetState::Insert)) {
            guard(this, [&] { m_ds->discardEdit(); });
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(e);
}

bool DataGrid::editorKey(QWidget* editor, QKeyEvent* e)
{
    QPointer<DataGrid> self(this);
    QPointer<QWidget> ed(editor);
    m_lastEditorKey = e;
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!m_skipHooks) {
        // Enter's handlers see what was typed in the field. A text the field refused has
        // been said once: the key goes no further (no handler, no second write, no move)
        // and the editor keeps the text for correcting.
        if (enter && !writeEditor(editor))
            return true;
        if (!self || !ed)
            return true;
        if (runKeyHooks(e, editor) || !self || !ed)
            return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        if (!self || !ed)
            return true;
        if (m_enterAsTab) {
            if (finishEditor(editor))
                moveToNextCell(true);
            return true;
        }
        return false;  // the delegate closes the editor
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (mods & Qt::AltModifier)
            return false;
        if (mods & Qt::ControlModifier)
            leaveGrid(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        else if (finishEditor(editor))
            tabKey(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (qobject_cast<QComboBox*>(editor) || mods != Qt::NoModifier)
            return false;  // the pick list moves
        if (!finishEditor(editor))
            return true;
        {
            QKeyEvent again(e->type(), key, e->modifiers());
            QScopedValueRollback<bool> g(m_skipHooks, true);
            handleKey(&again);
        }
        return true;
    default:
        return false;
    }
}

bool DataGrid::writeEditor(QWidget* editor)
{
    return m_delegate->commit(editor);
}

bool DataGrid::finishEditor(QWidget* editor)
{
    QPointer<QWidget> ed(editor);
    if (!writeEditor(editor))
        return false;  // refused: the editor stays open on the text
    if (ed)
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool DataGrid::moveToNextCell(bool forward)
{
    if (!m_ds || !m_ds->isActive() || columnCount() == 0)
        return false;
    const QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : m_ds->currentRow();
    if (row < 0)
        return false;
    const int col = cur.isValid() ? cur.column() : -1;
    auto visibleFrom = [this](int start, int step) {
        for (int i = start; i >= 0 && i < columnCount(); i += step) {
            if (tabStop(i))
                return i;
        }
        return -1;
    };
    const int next = forward ? visibleFrom(col + 1, 1) : visibleFrom(col < 0 ? columnCount() - 1 : col - 1, -1);
    if (next >= 0) {
        setCurrentIndex(m_model->index(row, next));
        return true;
    }
    if (forward) {
        const int first = qMax(0, visibleFrom(0, 1));
        if (row + 1 >= m_model->rowCount() && m_ds && m_ds->canFetchMore())
            m_ds->fetchMore();
        if (row + 1 < m_model->rowCount()) {
            setCurrentIndex(m_model->index(row + 1, first));
            return true;
        }
        if (!allows(OpAppend) || (m_ds->state() == DataSetState::Insert && m_newRowClean))
            return false;
        appendRow();
        return true;
    }
    if (row > 0) {
        setCurrentIndex(m_model->index(row - 1, qMax(0, visibleFrom(columnCount() - 1, -1))));
        return true;
    }
    return false;
}

void DataGrid::tabKey(bool forward)
{
    if (!m_tabLeavesAtEnd)
        moveToNextCell(forward);
    else if ((forward && atLastCell()) || !moveToNextCell(forward))
        leaveGrid(forward);
}

bool DataGrid::atLastCell() const
{
    if (!m_ds || !m_ds->isActive() || m_ds->canFetchMore())
        return false;
    const QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : m_ds->currentRow();
    if (row < 0 || row + 1 < m_model->rowCount())
        return false;
    for (int i = cur.isValid() ? cur.column() + 1 : 0; i < columnCount(); ++i)
        if (tabStop(i))
            return false;
    return true;
}

bool DataGrid::tabStop(int col) const
{
    // Keys typed on a read-only cell go nowhere, and the next value would land a column
    // off: Tab passes over such columns while any column takes typing.
    const auto typed = [this](int i) {
        const GridColumn* c = column(i);
        const Field* f = c->field();
        return c->visible() && !c->readOnly() && f && !f->readOnly();
    };
    if (!column(col)->visible())
        return false;
    if (typed(col))
        return true;
    for (int i = 0; i < columnCount(); ++i)
        if (typed(i))
            return false;
    return true;
}

bool DataGrid::leaveGrid(bool forward)
{
    QPointer<DataGrid> self(this);
    if (QWidget* ed = m_delegate->openEditor(); ed && !finishEditor(ed))
        return false;  // the text refused has been said; the editor keeps it
    if (!self)
        return false;
    const bool left = guard(this, [&] {
        if (!m_ds || !m_ds->isActive())
            return;
        if (m_ds->state() == DataSetState::Insert && m_newRowByMove && m_newRowClean)
            m_ds->discardEdit();
        else
            m_ds->checkBrowseMode();
    });
    if (!self)
        return false;
    // The focus comes back from the closed cell editor: a refused row keeps it here; else
    // it goes on from the grid, past the view's own Tab handling (which moves between cells).
    setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return left && QWidget::focusNextPrevChild(forward);
}

void DataGrid::appendRow()
{
    if (!m_ds || !m_ds->isActive())
        return;
    {
        QScopedValueRollback<bool> byMove(m_appendingByMove, true);
        guard(this, [&] { newRecord(true); });
    }
    toFirstEditableCell();
}

void DataGrid::insertRow()
{
    if (!m_ds || !m_ds->isActive())
        return;
    // The blank new row is already there: a second one would post the first, blank, and
    // leave it to refuse the save.
    if (m_ds->state() == DataSetState::Insert && m_newRowClean)
        return;
    {
        // Like a row appended by moving past the end, one left without anything typed is dropped.
        QScopedValueRollback<bool> byMove(m_appendingByMove, true);
        guard(this, [&] { newRecord(false); });
    }
    toFirstEditableCell();
}

void DataGrid::toFirstEditableCell()
{
    // A new row is typed into from its first cell that takes input: keys typed on a
    // read-only cell (a line number) would go nowhere.
    if (!m_ds || m_ds->state() != DataSetState::Insert)
        return;
    const int row = m_ds->currentRow();
    for (int c = 0; c < columnCount(); ++c) {
        if (column(c)->visible() && !isColumnHidden(c) && canEditCell(m_model->index(row, c))) {
            setCurrentIndex(m_model->index(row, c));
            return;
        }
    }
}

void DataGrid::newRecord(bool atEnd)
{
    if (!addRecord) {
        atEnd ? m_ds->append() : m_ds->insert();
    } else {
        QScopedValueRollback<bool> making(m_makingRow, true);
        addRecord(atEnd);
    }
    // Nothing the user entered yet: the row counts as blank until something is typed, also
    // when it followed another new row (the dataset went from insert to insert, and the
    // grid heard no new state).
    if (m_ds && m_ds->state() == DataSetState::Insert) {
        m_newRowArmed = false;
        m_newRowClean = true;
        m_newRowByMove = m_appendingByMove;
    }
}

void DataGrid::deleteRow()
{
    if (!m_ds || !m_ds->isActive() || m_ds->isEmpty() || !allows(OpDelete))
        return;
    // Several rows selected: they all go, after the one question.
    const QList<qint64> chosen = selectedBookmarks();
    if (confirmDelete && !confirmDelete())
        return;
    if (!m_ds)
        return;
    if (chosen.size() > 1)
        guard(this, [&] { deleteChosen(chosen); });
    else
        guard(this, [&] { deleteCurrent(); });
}

void DataGrid::deleteChosen(const QList<qint64>& bookmarks)
{
    if (deleteRecords) {
        deleteRecords(bookmarks);
    } else if (deleteRecord) {
        QPointer<DataGrid> self(this);
        for (qint64 bm : bookmarks)
            if (self && m_ds && m_ds->gotoBookmark(bm))
                deleteCurrent();
    } else {
        m_ds->deleteRows(bookmarks);
    }
}

void DataGrid::deleteCurrent()
{
    if (deleteRecord)
        deleteRecord();
    else
        m_ds->deleteRecord();
}

// ---------------------------------------------------------------- selection

void DataGrid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    clearSelection();
    m_selectionOrder.clear();
    m_selectedSet.clear();
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
    setSelectionBehavior(on ? SelectRows : SelectItems);
    if (m_frozenView) {
        m_frozenView->setSelectionMode(selectionMode());
        m_frozenView->setSelectionBehavior(selectionBehavior());
    }
}

void DataGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (m_frozenView)
        m_frozenView->viewport()->update();
    if (!m_multiSelect || !m_ds)
        return;
    // Membership by the set; the order list loses the rows that left it in one pass.
    bool left = false;
    for (const QItemSelectionRange& r : deselected) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            if (!selectionModel()->isRowSelected(row, {}))
                left = m_selectedSet.remove(m_ds->bookmarkAt(row)) || left;
        }
    }
    if (left)
        m_selectionOrder.erase(std::remove_if(m_selectionOrder.begin(), m_selectionOrder.end(),
                                              [this](qint64 bm) { return !m_selectedSet.contains(bm); }),
                               m_selectionOrder.end());
    for (const QItemSelectionRange& r : selected) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            const qint64 bm = m_ds->bookmarkAt(row);
            if (bm == 0)
                continue;
            const qsizetype before = m_selectedSet.size();
            m_selectedSet.insert(bm);
            if (m_selectedSet.size() != before)
                m_selectionOrder.push_back(bm);
        }
    }
}

QList<qint64> DataGrid::selectedBookmarks() const
{
    QList<qint64> out;
    if (!m_multiSelect || !m_ds)
        return out;
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    QSet<qint64> selected;
    for (int r : rows)
        selected.insert(m_ds->bookmarkAt(r));
    for (qint64 bm : m_selectionOrder) {
        if (selected.remove(bm))
            out << bm;
    }
    for (int r : rows) {  // selected some other way (select all): in row order
        const qint64 bm = m_ds->bookmarkAt(r);
        if (selected.remove(bm))
            out << bm;
    }
    return out;
}

void DataGrid::setAllowedOperations(Operations ops)
{
    m_ops = ops;
    viewport()->update();
}

void DataGrid::setRowHighlight(bool on)
{
    m_rowHighlight = on;
    viewport()->update();
    if (m_frozenView)
        m_frozenView->viewport()->update();
}

// ---------------------------------------------------------------- sorting

void DataGrid::titlePressed(GridHeader* header, int logical)
{
    if (header->pressedOnBand(logical))
        return;
    sortByColumn(logical, header->pressModifiers() & Qt::ControlModifier);
}

void DataGrid::sortByColumn(int col, bool add)
{
    GridColumn* c = column(col);
    if (!c || !c->titleButton() || !m_ds)
        return;
    if (m_sortText != m_ds->indexFieldNames())
        m_sort.clear();  // someone else has sorted the dataset since
    const QString name = c->fieldName();
    auto it = std::find_if(m_sort.begin(), m_sort.end(),
                           [&](const SortKey& k) { return k.field.compare(name, Qt::CaseInsensitive) == 0; });
    if (add) {
        if (it != m_sort.end())
            it->desc = !it->desc;
        else
            m_sort.push_back({name, false});
    } else if (m_sort.size() == 1 && it != m_sort.end()) {
        it->desc = !it->desc;
    } else {
        m_sort = {{name, false}};
    }
    QStringList parts;
    for (const SortKey& k : m_sort)
        parts << (k.desc ? k.field + QStringLiteral(" desc") : k.field);
    const QString text = parts.join(QLatin1Char(';'));
    if (!guard(this, [&] { m_ds->setIndexFieldNames(text); }))
        m_sort.clear();
    m_sortText = m_ds ? m_ds->indexFieldNames() : QString();
    m_header->viewport()->update();
    if (m_frozenView)
        m_frozenView->horizontalHeader()->viewport()->update();
}

int DataGrid::sortMarker(int col) const
{
    const GridColumn* c = column(col);
    if (!c || !m_ds || m_sortText != m_ds->indexFieldNames())
        return 0;
    for (const SortKey& k : m_sort) {
        if (k.field.compare(c->fieldName(), Qt::CaseInsensitive) == 0)
            return k.desc ? 2 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------- footer

void DataGrid::setFooterColor(const QColor& c)
{
    m_footerColor = c;
    m_footer->update();
}

QColor DataGrid::footerColor() const
{
    return m_footerColor.isValid() ? m_footerColor : palette().color(QPalette::Window);
}

bool DataGrid::hasFooter() const
{
    for (auto& c : m_columns) {
        if (c->footerSum())
            return true;
    }
    return false;
}

double DataGrid::footerValue(int col) const
{
    const GridColumn* c = column(col);
    if (!c || !c->footerSum() || !m_ds || !m_ds->isActive() || c->fieldIndex() < 0)
        return 0;
    return m_ds->sum(c->fieldName());
}

double DataGrid::footerValue(const QString& fieldName) const
{
    return footerValue(columnByField(fieldName)->index());
}

QString DataGrid::footerText(int col) const
{
    const GridColumn* c = column(col);
    if (!c || !c->footerSum() || !m_ds || !m_ds->isActive() || c->fieldIndex() < 0)
        return {};
    return fmt::formatNumber(footerValue(col), c->footerFormat());
}

QString DataGrid::footerTextAtHand(int col) const
{
    const GridColumn* c = column(col);
    if (!c || !c->footerSum() || !m_ds || !m_ds->isActive() || c->fieldIndex() < 0)
        return {};
    const std::optional<double> v = m_ds->sumIfReady(c->fieldName());
    return v ? fmt::formatNumber(*v, c->footerFormat()) : QStringLiteral("…");
}

void DataGrid::refreshFooter()
{
    updateGeometries();
    m_footer->update();
}

int DataGrid::footerHeight() const
{
    return hasFooter() ? verticalHeader()->defaultSectionSize() + 1 : 0;
}

// ---------------------------------------------------------------- frozen columns

void DataGrid::setFrozenColumns(int n)
{
    m_frozen = qMax(0, n);
    if (m_frozen > 0 && !m_frozenView) {
        m_frozenView = new FrozenView(this);
        m_frozenView->setSelectionMode(selectionMode());
        m_frozenView->setSelectionBehavior(selectionBehavior());
        m_frozenView->setEditTriggers(editTriggers());
        m_frozenView->setVerticalScrollMode(verticalScrollMode());
        m_frozenView->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        auto* fh = static_cast<GridHeader*>(m_frozenView->horizontalHeader());
        connect(fh, &QHeaderView::sectionClicked, this, [this, fh](int logical) { titlePressed(fh, logical); });
        connect(fh, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (!m_applyingLayout && size > 0)
                setColumnWidth(logical, size);
        });
        connect(verticalHeader(), &QHeaderView::sectionResized, m_frozenView,
                [this](int logical, int, int size) { m_frozenView->setRowHeight(logical, size); });
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozenView->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
        // The overlay lays out its rows on its own time: then it takes up the grid's position.
        connect(m_frozenView->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this] { m_frozenView->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    }
    applyColumnLayout();
    m_footer->update();
}

int DataGrid::frozenWidth() const
{
    if (!m_frozenView || m_frozen <= 0)
        return 0;
    int w = 0;
    for (int i = 0; i < qMin(m_frozen, columnCount()); ++i)
        w += isColumnHidden(i) ? 0 : columnWidth(i);
    return w;
}

bool DataGrid::armClickEdit(const QModelIndex& index)
{
    const int wait = QApplication::doubleClickInterval();
    if (m_doubleClickAt.isValid() && m_doubleClickAt.elapsed() <= wait) {
        m_doubleClickAt.invalidate();
        return false;
    }
    if (!(editTriggers() & SelectedClicked) || !index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return false;
    m_clickEditIndex = index;
    m_clickEdit.start(wait);
    return true;
}

void DataGrid::noteEditTrigger(EditTrigger trigger)
{
    if (trigger == DoubleClicked)
        m_doubleClickAt.start();
    if (trigger == DoubleClicked || trigger == AnyKeyPressed || trigger == EditKeyPressed)
        m_clickEdit.stop();
}

void DataGrid::openClickedEditor()
{
    const QModelIndex at = m_clickEditIndex;
    m_clickEditIndex = QPersistentModelIndex();
    if (at.isValid() && at == currentIndex() && state() != EditingState)
        edit(at, AllEditTriggers, nullptr);
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The view's own delayed opening after a click on the selected cell drops every key
    // typed before it opens: the delegate still sees the click (check boxes, buttons),
    // and the wait is the grid's own, which a key ends.
    if (trigger == SelectedClicked)
        return QTableView::edit(index, NoEditTriggers, event) || armClickEdit(index);
    noteEditTrigger(trigger);
    // A frozen cell is edited in the overlay that shows it.
    if (m_frozenView && m_frozenView->isVisible() && index.isValid() && index.column() < m_frozen &&
        (!event || event->type() == QEvent::KeyPress))
        return m_frozenView->startEdit(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!m_frozenView || m_frozen <= 0 || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* hb = horizontalScrollBar();
    if (index.column() < m_frozen) {
        const int keep = hb->value();
        QTableView::scrollTo(index, hint);
        hb->setValue(keep);
        return;
    }
    QTableView::scrollTo(index, hint);
    const int fw = frozenWidth();
    const int left = visualRect(index).left();
    if (left < fw)
        hb->setValue(hb->value() - (fw - left));
}

// ---------------------------------------------------------------- geometry

void DataGrid::updateGeometries()
{
    if (m_inGeometry)
        return;
    QScopedValueRollback<bool> g(m_inGeometry, true);
    QTableView::updateGeometries();
    const int fh = footerHeight();
    if (fh > 0) {
        // Room for the footer under the rows; the table sized its scroll range for the
        // taller viewport, so it is measured again.
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), fh);
        fixVerticalRange();
        if (!verticalHeader()->isHidden()) {
            const QRect vg = viewport()->geometry();
            verticalHeader()->setGeometry(vg.left() - verticalHeader()->width(), vg.top(),
                                          verticalHeader()->width(), vg.height());
        }
    }
    placeFooter();
    placeFrozenView();
}

void DataGrid::fixVerticalRange()
{
    QHeaderView* vh = verticalHeader();
    QScrollBar* sb = verticalScrollBar();
    const int height = viewport()->height();
    if (verticalScrollMode() == ScrollPerItem) {
        const int rows = vh->count();
        int inView = 0;
        for (int h = 0, v = rows - 1; v >= 0; --v) {
            const int logical = vh->logicalIndex(v);
            if (vh->isSectionHidden(logical))
                continue;
            h += vh->sectionSize(logical);
            if (h > height)
                break;
            ++inView;
        }
        inView = qMax(inView, 1);
        const int visibleRows = rows - vh->hiddenSectionCount();
        sb->setRange(0, qMax(0, visibleRows - inView));
        sb->setPageStep(inView);
        sb->setSingleStep(1);
    } else {
        sb->setPageStep(height);
        sb->setRange(0, qMax(0, vh->length() - height));
        sb->setSingleStep(qMax(vh->defaultSectionSize(), 2));
    }
}

void DataGrid::placeFooter()
{
    const int fh = footerHeight();
    if (fh == 0) {
        m_footer->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    m_footer->setGeometry(frameWidth(), vg.bottom() + 1, vg.right() + 1 - frameWidth(), fh);
    m_footer->show();
    m_footer->raise();
    m_footer->update();
}

void DataGrid::placeFrozenView()
{
    if (!m_frozenView || !m_frozenView->isVisible())
        return;
    const QRect vg = viewport()->geometry();
    const int top = horizontalHeader()->isHidden() ? vg.top() : horizontalHeader()->geometry().top();
    m_frozenView->setGeometry(vg.left(), top, qMin(frozenWidth(), vg.width()), vg.bottom() + 1 - top);
}

} // namespace zx
