#pragma once
// One column of a DataGrid: which field it shows and how (title, width, format,
// alignment, colour, read-only, visibility), and the cell kind (plain text, pick
// list, ellipsis button, check box) with an optional sum in the footer.
// Columns are made and owned by their grid (DataGrid::addColumn).
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zx {

class DataGrid;
class DataSet;
class Field;

class GridColumn {
public:
    // Called before a typed text is written into the field: it may change the text,
    // or return false to refuse it (nothing is written).
    using UpdateDataHook = std::function<bool(GridColumn& column, QString& text)>;

    GridColumn(const GridColumn&) = delete;
    GridColumn& operator=(const GridColumn&) = delete;

    DataGrid* grid() const { return m_grid; }
    int index() const;  // position from the left, hidden columns counted

    // The field shown, matched ignoring case; the dataset need not have it yet.
    const QString& fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    Field* field() const;  // nullptr when the grid's dataset has no such field

    // "A|B" shows A above B; neighbours whose titles start with the same "A|" share one band.
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    QStringList titleParts() const;
    // The title as one caption ("房间|楼栋" reads "房间楼栋"), for messages about the field.
    QString caption() const;
    // A title button sorts the grid's dataset by this column when clicked.
    bool titleButton() const { return m_titleButton; }
    void setTitleButton(bool on) { m_titleButton = on; }

    int width() const { return m_width; }  // pixels, as stored, also while hidden
    void setWidth(int px);
    bool visible() const { return m_visible; }
    void setVisible(bool on);

    // Number or date mask ("#,##0.00", "0.00", "yyyy-mm-dd"); empty: the field's own format.
    const QString& displayFormat() const { return m_format; }
    void setDisplayFormat(const QString& mask);
    // Unless set, numbers are right-aligned and everything else left-aligned.
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    // Cell background; an invalid colour leaves the grid's own.
    const QColor& color() const { return m_color; }
    void setColor(const QColor& c);

    // A drop-down list offered while editing; any other text may still be typed.
    const QStringList& pickList() const { return m_pickList; }
    void setPickList(const QStringList& items) { m_pickList = items; }
    // An ellipsis button in the cell; pressing it emits DataGrid::editButtonClicked.
    bool editButton() const { return m_editButton; }
    void setEditButton(bool on);
    // A check box: the field holds `checked` when ticked and `unchecked` when not.
    bool isCheckBox() const { return m_checkBox; }
    void setCheckValues(const QString& checked, const QString& unchecked);
    void clearCheckValues();
    const QString& checkedValue() const { return m_checked; }
    const QString& uncheckedValue() const { return m_unchecked; }

    // A date column: a typed text must be a real date, written as "yyyy-mm-dd"; another is
    // refused as the date editors refuse it (the column of a date field kept as text).
    bool dateInput() const { return m_dateInput; }
    void setDateInput(bool on) { m_dateInput = on; }

    // A footer cell showing the sum of the field over the dataset's view, through `format`.
    bool footerSum() const { return m_footerSum; }
    const QString& footerFormat() const { return m_footerFormat; }
    void setFooterSum(bool on, const QString& format = {});

    UpdateDataHook updateData;
    QVariant tag;

private:
    friend class DataGrid;
    friend class GridModel;
    explicit GridColumn(DataGrid* grid, const QString& fieldName);
    int fieldIndex() const;  // in the grid's dataset; -1 when absent
    void changed(bool layout);
    void noteCaption() const;

    DataGrid* m_grid;
    QString m_fieldName;
    QString m_title;
    bool m_titleButton = false;
    int m_width = 100;
    bool m_visible = true;
    QString m_format;
    Qt::Alignment m_alignment;
    bool m_alignmentSet = false;
    bool m_readOnly = false;
    QColor m_color;
    QStringList m_pickList;
    bool m_editButton = false;
    bool m_checkBox = false;
    bool m_dateInput = false;
    QString m_checked;
    QString m_unchecked;
    bool m_footerSum = false;
    QString m_footerFormat;
    bool m_auto = false;              // made by the grid for a dataset without defined columns
    mutable int m_fieldIndex = -2;    // -2: not looked up since the fields last changed
};

} // namespace zx
