#pragma once
// Data-aware editors: each shows one field of a dataset's current record, follows the
// cursor and changes of the field, and writes what the user enters back through the
// field: the record is put in edit state at the first change, and the text is assigned
// with Field::setAsString (which runs the field's change handlers) when the user leaves
// the editor, presses Enter, picks from a list or a calendar, ticks a box, or when the
// record is posted.
#include <QCheckBox>
#include <QDate>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/widgets/KeyHooks.h"

class QKeyEvent;

namespace zx {

class DataSet;
class Field;

// What every data-aware editor has; the editors below derive from it beside their widget.
class DataEditor : public KeyHooks {
public:
    virtual ~DataEditor();
    DataEditor(const DataEditor&) = delete;
    DataEditor& operator=(const DataEditor&) = delete;

    // The field, matched ignoring case; it need not exist until the dataset is open.
    void setDataSource(DataSet* ds, const QString& fieldName);
    DataSet* dataSet() const;
    const QString& dataField() const;
    Field* field() const;  // nullptr when not bound or the dataset has no such field

    // Read-only by choice; the editor is also read-only while the field is, or while the
    // dataset has no current record.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The format the value shows in while the editor does not have the focus, as the
    // field's column shows it ("0.00"); empty: the field's own display text.
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format);
    // A line edit placed at a fixed width shows its whole text while the user is not
    // typing in it, in a smaller font where it needs (a date or a code cut at either end
    // reads as another one); typing is in its own font. Off by default.
    void setFitsText(bool on);
    // The user changed the value since it was last shown and it is not written yet.
    bool modified() const { return m_modified; }

    // Writes a pending change now; false when the field refused it (the error is shown).
    bool commit();
    // Shows the field's value again, dropping a pending change.
    void reload();

    QWidget* widget() const { return m_self; }
    // The field's caption as the user reads it: the label whose buddy the editor is, else
    // the field's caption. Given to the dataset for its messages once the editor shows.
    QString caption() const;

    // onKeyDown and onKeyPress (KeyHooks) run before the editor's own handling of a key.
    // When the focus leaves the editor, after its value was written.
    std::function<void()> onExit;
    // When a text the user typed or pasted has gone into the field (the editor was left,
    // Enter or its button pressed, or the record posted), after the field's own handlers.
    std::function<void()> onTyped;

protected:
    explicit DataEditor(QWidget* self);

    virtual QString editorText() const = 0;
    virtual void showText(const QString& text) = 0;
    virtual void setEditable(bool on) = 0;
    virtual void applyColor(const QColor& c);
    // The text assigned to the field; may throw FieldError for a value it cannot take.
    virtual QString textToWrite(const QString& text) const { return text; }
    // The field's text as this editor shows it: for typing while it has the focus
    // (asString), else in the display format.
    virtual QString fieldText(const Field& f, bool focused) const;
    // The editors that are line edits: their whole text shows while the user is not
    // typing in them (fitText).
    virtual QLineEdit* lineEdit() { return nullptr; }

    // The user changed the value (typing, a pick, a tick).
    void userChanged();
    bool editable() const { return m_editable; }

private:
    class Link;
    friend class Link;
    void load();
    void writeNow();  // throws
    void flushBeforePost();
    void onRowChanged(int row);
    void onStateChanged();
    bool filterEvent(QEvent* e);
    bool keyEvent(QKeyEvent* e);
    void updateEditable();
    bool canModify() const;
    void noteCaption();

    QWidget* m_self;
    std::unique_ptr<Link> m_link;
    QString m_fieldName;
    QString m_loaded;  // the field's text when last shown
    QColor m_color;
    int m_tag = 0;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_editable = false;
    bool m_writing = false;
    bool m_tabSkipped = false;  // Tab passes over the editor while it takes no input
    QString m_displayFormat;
    QFont m_ownFont;      // the line edit's font before fitText made it smaller
    bool m_fitted = false;
    bool m_fitsText = false;

    void fitText();
    void unfitText();
};

// An edit box.
class DbEdit : public QLineEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);
    void setReadOnly(bool on) { DataEditor::setReadOnly(on); }
    bool readOnly() const { return DataEditor::readOnly(); }

protected:
    QString editorText() const override { return text(); }
    void showText(const QString& text) override;
    void setEditable(bool on) override { QLineEdit::setReadOnly(!on); }
    QLineEdit* lineEdit() override { return this; }
};

// A combo box that always takes free text. Its button drops down a list of items, or is
// an ellipsis button that emits buttonClicked(), or is hidden.
class DbComboBox : public QLineEdit, public DataEditor {
    Q_OBJECT
public:
    enum class ButtonStyle { DropDown, Ellipsis, None };

    explicit DbComboBox(QWidget* parent = nullptr);
    void setReadOnly(bool on) { DataEditor::setReadOnly(on); }
    bool readOnly() const { return DataEditor::readOnly(); }

    void setItems(const QStringList& items) { m_items = items; }
    const QStringList& items() const { return m_items; }
    void setButtonStyle(ButtonStyle style);
    ButtonStyle buttonStyle() const { return m_style; }

    // The button: the list drops down, or buttonClicked() is emitted (after writing what
    // was typed, so that its handler finds the text in the field).
    void pressButton();
    QWidget* popup() const { return m_popup; }

signals:
    void buttonClicked();

protected:
    QString editorText() const override { return text(); }
    void showText(const QString& text) override;
    void setEditable(bool on) override;
    QLineEdit* lineEdit() override { return this; }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showList();
    void choose(const QString& item);

    QStringList m_items;
    ButtonStyle m_style = ButtonStyle::DropDown;
    QAction* m_button = nullptr;
    QPointer<QWidget> m_popup;
};

// A date editor: "yyyy-mm-dd", typed or picked from a calendar; empty is allowed. The
// field may be a date field or a text field holding "yyyy-mm-dd".
class DbDateEdit : public QLineEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    void setReadOnly(bool on) { DataEditor::setReadOnly(on); }
    bool readOnly() const { return DataEditor::readOnly(); }

    QDate date() const;  // invalid when empty or not a date
    void showCalendar();
    QWidget* popup() const { return m_popup; }

protected:
    QString editorText() const override { return text(); }
    void showText(const QString& text) override;
    void setEditable(bool on) override;
    QString textToWrite(const QString& text) const override;
    QString fieldText(const Field& f, bool focused) const override;
    QLineEdit* lineEdit() override { return this; }
    void keyPressEvent(QKeyEvent* e) override;

private:
    QAction* m_button = nullptr;
    QPointer<QWidget> m_popup;
};

// A check box storing one text when ticked and another when not ("1" and "0").
class DbCheckBox : public QCheckBox, public DataEditor {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);
    void setReadOnly(bool on) { DataEditor::setReadOnly(on); }
    bool readOnly() const { return DataEditor::readOnly(); }

    void setValues(const QString& checked, const QString& unchecked);
    const QString& checkedValue() const { return m_checked; }
    const QString& uncheckedValue() const { return m_unchecked; }

protected:
    QString editorText() const override { return isChecked() ? m_checked : m_unchecked; }
    void showText(const QString& text) override;
    void setEditable(bool on) override;
    void applyColor(const QColor& c) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
};

// The data-aware editor of a field among the descendants of `root` (ignoring case), and
// moving the focus to it, as after a lookup has filled the field.
DataEditor* findEditor(const QWidget* root, const QString& fieldName);
bool focusEditor(const QWidget* root, const QString& fieldName);
// Gives the focus to the first editor below `root`, in the order they were made, that
// shows and takes typing, with its text selected; false when there is none.
bool focusFirstEditor(const QWidget* root);
// Every editor below `root` shows its field's value again, dropping what was typed and not
// written yet: a command that throws the edits away (取消, closing the window) does not
// check them first, nor refuse them.
void dropTypedTexts(const QWidget* root);

// A panel that holds editors (placed by its owner) and finds them by field name.
class EditorPanel : public QWidget {
    Q_OBJECT
public:
    explicit EditorPanel(QWidget* parent = nullptr) : QWidget(parent) {}
    DataEditor* editorFor(const QString& fieldName) const { return findEditor(this, fieldName); }
    // False when no editor shows the field.
    bool focusEditor(const QString& fieldName) { return zx::focusEditor(this, fieldName); }
};

} // namespace zx
