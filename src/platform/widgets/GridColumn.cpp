/*
 * Settings of one grid column. Each setter stores its value, then calls changed(), which passes
 * the column and a layout flag to DataGrid::columnChanged. The flag is true for title, width,
 * visibility, field and footer changes, and false for looks and behaviour. The field's position is
 * looked up lazily and cached in m_fieldIndex, where -2 means not looked up; setFieldName resets
 * it. Titles split at '|' into header lines, and a column with its own title also sets the
 * dataset's caption for the field.
 */
#include "platform/widgets/GridColumn.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"

namespace zx {

GridColumn::GridColumn(DataGrid* grid, const QString& fieldName) : m_grid(grid), m_fieldName(fieldName) {}

int GridColumn::index() const
{
    // A linear scan; a column not found in its grid gives -1.
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (m_grid->column(i) == this)
            return i;
    }
    return -1;
}

void GridColumn::setFieldName(const QString& name)
{
    m_fieldName = name;
    m_fieldIndex = -2;
    noteCaption();
    changed(true);
}

int GridColumn::fieldIndex() const
{
    if (m_fieldIndex == -2) {
        DataSet* ds = m_grid->dataSet();
        // A missing dataset caches -1, which stays until m_fieldIndex is set back to -2, as
        // setFieldName does.
        m_fieldIndex = ds ? ds->fieldIndex(m_fieldName) : -1;
    }
    return m_fieldIndex;
}

Field* GridColumn::field() const
{
    DataSet* ds = m_grid->dataSet();
    const int i = fieldIndex();
    // The range check keeps a stale cached index from reaching ds->field().
    return ds && i >= 0 && i < ds->fieldCount() ? ds->field(i) : nullptr;
}

void GridColumn::setTitle(const QString& title)
{
    m_title = title;
    noteCaption();
    changed(true);
}

QString GridColumn::caption() const
{
    // For example, "Qty|In" gives the parts "Qty" and "In" and the caption "QtyIn".
    return titleParts().join(QString());
}

void GridColumn::noteCaption() const
{
    // The title the user reads is the field's caption in the dataset's messages.
    if (DataSet* ds = m_grid->dataSet(); ds && !m_title.isEmpty() && !m_fieldName.isEmpty())
        ds->setCaption(m_fieldName, caption());
}

QStringList GridColumn::titleParts() const
{
    QString t = m_title;
    if (t.isEmpty()) {
        // No caption of its own: the field's label, as the field itself would show it.
        Field* f = field();
        // With no field, the field name itself is shown; an empty text still splits into one empty
        // part.
        t = f ? f->displayLabel() : m_fieldName;
    }
    return t.split(QLatin1Char('|'));
}

void GridColumn::setWidth(int px)
{
    // A negative width is stored as 0.
    m_width = qMax(0, px);
    changed(true);
}

void GridColumn::setVisible(bool on)
{
    m_visible = on;
    changed(true);
}

void GridColumn::setDisplayFormat(const QString& mask)
{
    m_format = mask;
    changed(false);
}

Qt::Alignment GridColumn::alignment() const
{
    // Order of precedence: an explicit alignment, then centred for a check box, then right for
    // numeric fields, and left otherwise, including when the field is missing.
    if (m_alignmentSet)
        return m_alignment;
    if (m_checkBox)
        return Qt::AlignHCenter;
    Field* f = field();
    return f && isNumericType(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft;
}

void GridColumn::setAlignment(Qt::Alignment a)
{
    // Vertical bits are dropped, so AlignRight|AlignVCenter is stored as AlignRight.
    m_alignment = a & Qt::AlignHorizontal_Mask;
    m_alignmentSet = true;
    changed(false);
}

void GridColumn::setReadOnly(bool on)
{
    m_readOnly = on;
    changed(false);
}

void GridColumn::setColor(const QColor& c)
{
    m_color = c;
    changed(false);
}

void GridColumn::setEditButton(bool on)
{
    m_editButton = on;
    changed(false);
}

void GridColumn::setCheckValues(const QString& checked, const QString& unchecked)
{
    m_checkBox = true;
    m_checked = checked;
    m_unchecked = unchecked;
    changed(false);
}

void GridColumn::clearCheckValues()
{
    m_checkBox = false;
    m_checked.clear();
    m_unchecked.clear();
    changed(false);
}

void GridColumn::setFooterSum(bool on, const QString& format)
{
    m_footerSum = on;
    m_footerFormat = format;
    changed(true);
}

void GridColumn::changed(bool layout)
{
    m_grid->columnChanged(this, layout);
}

} // namespace zx
