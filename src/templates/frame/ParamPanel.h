#pragma once
// The parameter panel of the templates that filter their rows by an in-memory header
// record: one caption and one data-aware editor per visible header field definition,
// placed on a grid of rows and columns whose column width follows the panel's width.
// The editors edit the single record of a header dataset whose text fields the panel
// defines; the datalink fields among them are what the template filters its rows by.
#include "shell/Caller.h"

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;

namespace zx {
class Connection;
class DataEditor;
class DataSet;
} // namespace zx

class ParamPanel : public QFrame {
    Q_OBJECT
public:
    // The templates that use the panel differ in a few points (lookup clearing, typing
    // in a read-only form, posting before a lookup, what a lookup may return into).
    enum class Variant { Type10, Type20, Type30 };

    // Header field values are text of at most this many characters.
    static constexpr int HeaderFieldSize = 1000;

    // ---- layout arithmetic, in pixels ----
    // The column unit W: (panel width - 347) div 4, truncated toward zero.
    static int columnUnit(int panelWidth);
    static QRect labelRect(int unit, int rowNo, int colNo);
    static QRect editorRect(int unit, int rowNo, int colNo, int lengthNum, bool hideLabel);
    static int panelHeight(int maxRow);

    ParamPanel(Variant variant, QWidget* parent = nullptr);

    // ---- written by the template before the build ----
    int FormId = 0;
    QPointer<zx::DataSet> HeadData;   // the header record the editors edit
    QPointer<zx::DataSet> DetailData;
    QPointer<zx::DataSet> ThirdData;
    QPointer<zx::DataSet> FieldDefs;  // the form's gfield rows in the template's query order
    QColor ReadOnlyColor;
    QColor KeyInputColor;
    // The template's Editable flag, read when it matters.
    std::function<int()> editable;
    // Runs a handler inside the template's command guard.
    std::function<void(const std::function<void()>&)> runGuarded;
    // A code typed or pasted into a lookup editor has gone into its field.
    std::function<void(const QString& fieldId)> codeTyped;

    // ---- filled by the build ----
    QStringList DataLinkFields;              // fieldid of every header definition with datalink = 1
    QVector<QPointer<QWidget>> HeadEditors;  // slot 2k label, 2k+1 editor (empty without one)

    // Build steps 1 to 3: the datalink fields, the column unit, the editor slots.
    void beginBuild();
    // Build step 4 for the definition FieldDefs is on: true when it was a visible header
    // definition and got its field, label and editor. Dictionary lists are read on `conn`.
    bool addDefinition(zx::Connection& conn);
    // Build steps 5 and 6: the panel's height, and the header dataset created and opened
    // (empty: the template appends the record).
    void finishBuild();

    // Writes what the user has typed and not yet left: the tool buttons take no focus.
    void commitEditors();
    // True when every datalink field has a text.
    bool headerComplete() const;
    // The header field's text ("" when the header has no such field).
    QString headerText(const QString& fieldId) const;
    // " and <field>='<value>'" for every datalink field the header record holds, the
    // values quoted: what the query panel adds to the detail query.
    QString linkConditions() const;

    // Re-layout after a resize: Left and Width of labels and editors.
    void Panel3Resize();

    // The lookup handlers of the lookup and text-popup editors.
    void HDpop(const QString& fieldId);
    // Enter in such an editor; other keys are ignored. Never consumes the key.
    void HDKeyDown(const QString& fieldId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placed {
        int rowNo = 1;
        int colNo = 1;
        int lengthNum = 1;
        bool hideLabel = false;
        int controlType = 0;
    };
    QWidget* makeEditor(const Placed& p, const QString& fieldId, const QString& ft, zx::Connection& conn);
    int canReturn() const;
    // The panel's form as the shell's lookup and clearing services see it: the header
    // record over the detail rows.
    zx::svc::Caller caller() const;

    Variant m_variant;
    QVector<Placed> m_placed;  // per built definition, in build order
    int m_unit = 0;
    int m_maxRow = 0;
    int m_next = 0;            // k of the next visible header definition
    bool m_built = false;
};
