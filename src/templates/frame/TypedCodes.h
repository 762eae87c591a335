#pragma once
// Codes typed or pasted into lookup fields, waiting to be looked up. A code is looked up
// however its field is left (Tab, a click elsewhere, a paste of many rows, 保存), as Enter
// looks it up, so that what the lookup fills comes with it: a code saved without its name
// and price would be a customer charged nothing.
//
// A note is taken when the typed text goes into its field. The lookup runs once the key
// or click that left the field has done its work, or at once when a command asks before
// it reads the rows; not when a lookup of that field and row was asked for meanwhile
// (Enter and the ellipsis button look it up themselves).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace zx {
class DataGrid;
class DataSet;
} // namespace zx

class TypedCodes : public QObject {
    Q_OBJECT
public:
    // `window` runs the lookups in its command guard.
    explicit TypedCodes(QWidget* window);

    // A code went into `field` of the current row of `rows`: typed into a cell of `grid`
    // (the row is made current again to look it up, and the cell the clerk went on to
    // stays theirs), or into an editor (`grid` null: looked up only while that record is
    // still the current one). `lookUp` runs the field's lookup as Enter does.
    void note(zx::DataSet* rows, const QString& field, zx::DataGrid* grid, std::function<void()> lookUp);
    // Every code noted, looked up in the order typed. False when a picker is left open for
    // the clerk to choose from (this lookup's or an earlier one's, brought to the front):
    // the command that asked waits for that choice. For a command (`forCommand`) a picker
    // that offers no row is no choice: it closes, and the command's own check of the code
    // says what is wrong with it.
    bool lookUpAll(bool forCommand = false);
    // The edits the codes were typed in are dropped: nothing is looked up for them.
    void forget();
    bool pending() const { return !m_codes.isEmpty(); }

private:
    struct Code {
        QPointer<zx::DataSet> rows;
        QString field;
        qint64 row = 0;
        QPointer<zx::DataGrid> grid;
        std::function<void()> lookUp;
    };
    void schedule();
    void asked(zx::DataSet* target, const QString& field);
    // Runs one; false when it left a picker open.
    bool lookUp(const Code& code, bool forCommand);

    QWidget* m_window;
    QList<Code> m_codes;
    QPointer<QWidget> m_picker;
    bool m_scheduled = false;
    bool m_busy = false;
};
