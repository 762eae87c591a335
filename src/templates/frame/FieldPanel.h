#pragma once
// The header panel of the document templates and the parameter panel of the query and
// operation templates: a caption and a data-aware editor per visible header field
// definition, on a grid of rows and columns whose column unit follows the panel's width.
// What differs between the six templates (column unit, label width, editor per control
// type, colours, events, the parameter record) is one row of a table.
//
// Each field keeps its definition, label and editor together, so laying the panel out
// again never depends on the order the field definitions are in by then (a lookup's
// return leaves them sorted by row and column).
//
// The panel knows no window class: the window hands it what it reads (its data sets,
// colours, connection, grid) and what it asks of it (lookups, key filters, clearing) as
// a Host.
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include "templates/frame/TemplateKind.h"

#include <functional>
#include <memory>

class QLabel;

namespace zx {
class Connection;
class DataEditor;
class DataSet;
} // namespace zx

class FieldPanel : public QFrame {
    Q_OBJECT
public:
    // A read-only editor's Tag gains this much in the document templates.
    static constexpr int ReadOnlyTag = 1000;

    enum class Code1 { ComboWithoutButton, ComboEmptyList, Edit };
    enum class Record { Header, Text1000, Text20 };
    enum class Relayout { WhenReady, Always, Never };
    // What differs between the panels: a row for each template with a panel, the first
    // PanelKinds of TemplateKind.
    struct Traits {
        TemplateKind kind;
        int unitOffset = 347;              // column unit = (width - unitOffset) div 4
        bool gbkLabelWidth = false;        // label width from the caption's GBK bytes, beside it the editor
        QColor labelColor{};               // invalid: the platform's
        int readOnlyColor = 0;             // 0 the session's ReadOnlyColor, 1 its FooterColor, else $BBGGRR + 2
        int requiredColor = 0;             // 0 the session's KeyInputColor, else $BBGGRR + 2
        bool checkReadOnlySession = false; // the check box takes the session's ReadOnlyColor
        Code1 code1 = Code1::Edit;
        bool document = false;             // Tag, key filters and formula handlers of a document
        bool exitClears = false;           // leaving an edited editor clears the dependent fields
        LockedKeys lockedKeys = LockedKeys::All; // what a locked document's editors take typed
        bool readOnlyTakesNoKeys = false;  // a read-only editor (Tag past ReadOnlyTag) takes no typing
        bool lockedDropsDelete = false;    // Delete in a locked document's lookup editor does nothing
        bool changeClears = false;         // every changed parameter clears the dependent ones
        Record record = Record::Header;
        Relayout relayout = Relayout::WhenReady;
        bool fillsWindow = false;          // the panel takes the window's height
    };
    static const Traits& traits(TemplateKind kind);

    // ---- geometry, in pixels ----
    // (width - offset) div 4, truncated toward zero; a narrow panel gives 0.
    static int columnUnit(TemplateKind kind, int panelWidth);
    // 73, or 7 per GBK byte of a caption longer than 10 bytes (type 5).
    static int labelWidth(TemplateKind kind, const QString& caption);
    static QRect labelRect(TemplateKind kind, int unit, int rowNo, int colNo, int labelWidth);
    static QRect editorRect(TemplateKind kind, int unit, int rowNo, int colNo, int lengthNum, bool hideLabel,
                            int labelWidth);
    static int panelHeight(int maxRow) { return 20 + 26 * maxRow; }

    // One visible header field as built.
    struct PanelField {
        QString fieldId;
        QString caption;
        QString ft;
        int rowNo = 1;
        int colNo = 1;
        int lengthNum = 1;
        int controlType = 0;
        bool hideLabel = false;
        bool readOnly = false;
        bool keyInput = false;
        bool calcuField = false;
        QPointer<QLabel> label;
        QPointer<QWidget> editor; // null for control types without an editor
    };

    // Where a header lookup was asked for: its editor's button, or Enter (or Tab) in it.
    enum class LookupFrom { Button, Enter };

    // What the panel uses of the window it sits in. The data and colours are the window's
    // own, read when they are used; a hook left empty does nothing. The hooks run in the
    // window's command guard, and none runs once the window is gone.
    struct Host {
        QPointer<QWidget> window;
        QPointer<zx::DataSet> record;     // the header record the editors edit
        QPointer<zx::DataSet> fieldDefs;  // the form's field definitions, in the window's query order
        QPointer<QWidget> tabAfter;       // where Tab goes from a document's last editor (its lines' grid)
        const QColor* footerColour = nullptr;
        const QColor* keyInputColour = nullptr;
        const QColor* readOnlyColour = nullptr;
        const bool* windowReady = nullptr; // the window's handlers are on: a resize lays the panel out
        std::function<zx::Connection&()> database; // the dictionaries' lists are read on it
        // A lookup for the field's code.
        std::function<void(const QString& fieldId, LookupFrom from)> lookUpCode;
        // A key in a lookup editor before its lookup: true drops it.
        std::function<bool(int key)> dropsKey;
        // A character typed in a document's editor (tag: the editor's Tag); a null
        // character drops it.
        std::function<void(int tag, QChar& c)> filterTyped;
        // An editor whose text the user changed was left.
        std::function<void(const QString& fieldId)> leftEdited;
        // A code typed or pasted into a lookup editor has gone into its field.
        std::function<void(const QString& fieldId)> codeTyped;
        // A field of the parameter record changed.
        std::function<void(const QString& fieldId)> fieldChanged;
    };

    FieldPanel(TemplateKind kind, Host host, QWidget* parent = nullptr);
    // A panel that a Designer form places; its window then gives it its template and host.
    explicit FieldPanel(QWidget* parent = nullptr);
    void setHost(TemplateKind kind, Host host);
    TemplateKind kind() const { return m_kind; }

    // Walks the host's field definitions (data_gfield, in its query order) and builds the
    // panel: labels and editors bound to the host's header record, and for the parameter
    // forms the one-row parameter record. Run once, by Init. (The formula fields' change
    // handlers are the window's own.)
    void build();

    const QVector<PanelField>& fields() const { return m_fields; }
    // Label and editor of every field, two entries a field (editor null without one).
    QVector<QWidget*> controls() const;
    zx::DataEditor* editorFor(const QString& fieldId) const;
    const PanelField* field(const QString& fieldId) const;
    int unit() const { return m_unit; }

    // Lays labels and editors out again for the panel's width (Left and Width only).
    void Panel3Resize();
    // A document that may not be edited (confirmed, processed, not delivered, or no
    // document at all) takes no input in any editor, whatever its kind; unlocked, each
    // editor is as its definition made it.
    void setLocked(bool locked);
    bool locked() const { return m_locked; }
    // The keyboard to the first editor that takes input, in reading order; false: none.
    bool focusFirstEditable();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeEditor(const PanelField& f);
    void attachEvents(QWidget* editor, const PanelField& f);
    void setTabOrderByPlace();
    QVector<QWidget*> editorsInReadingOrder() const;
    void defineRecordField(const QString& fieldId, int controlType);
    void startRecord();
    QColor readOnlyColorFor(int controlType) const;
    QColor requiredColor() const;

    TemplateKind m_kind;
    // Shared with the editors' handlers, which reach the window through it, not the panel.
    std::shared_ptr<const Host> m_host;
    QVector<PanelField> m_fields;
    int m_unit = 0;
    int m_maxRow = 0;
    bool m_built = false;
    bool m_locked = false;
    // Whether the user had changed the editor's text when it lost the focus.
    QHash<QObject*, bool> m_leftModified;
    QPointer<QWidget> m_enterFrom;  // the editor the last Enter was pressed in
};
