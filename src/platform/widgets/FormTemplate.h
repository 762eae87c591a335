#pragma once
// The base of every form template window: a top-level window with no parent that frees
// itself when closed, the public fields its opener writes before calling Init(), and its
// TaskButton on the main window's strip.
//
// Windows hand each other datasets, grids and windows only as guarded references: a
// return or refresh into a window that has closed meanwhile finds null and does nothing.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace zx {

class DataSet;
class TaskButton;

class FormTemplate : public QWidget {
    Q_OBJECT
public:
    FormTemplate();
    ~FormTemplate() override;

    // --- Written by the opener before Init() -------------------------------------
    int FormId = 0;
    int FormType = 0;
    // The document list only, in place of FormType: 9, 15 or 17.
    int ListType = 0;

    // Lookup and link mode.
    QString SourceFields;  // ';'-list: fields of this form whose values go back
    QString TargetFields;  // ';'-list: the caller's fields that receive them
    QStringList PresetValues; // values that filter this form's list, one per PresetFields name
    QString PresetFields;  // ';'-list: this form's fields matched with PresetValues
    QString ExtraFilter;   // a further SQL condition for this form's list
    QString SeekText;      // the current text of the caller's field
    QString SeekField;     // the name of the caller's field
    quint8 ByButton = 0;   // 1: opened by an ellipsis button or a link; 0: by Enter
    QPointer<DataSet> TargetData;      // the caller's dataset receiving returned values
    QPointer<DataSet> CallerFieldDefs; // the caller's field definitions (gfield rows)
    QPointer<QWidget> CallerGrid;            // the caller's grid, null for a header editor

    // Documents.
    QString DocCode;                          // empty opens a new document
    QString ListSQL;                          // the document list's query text
    QPointer<DataSet> ListDataSetRef;   // the document list's dataset
    QPointer<QWidget> ListForm;               // the document list window

    // Operation and stored-file templates: 1 = act at once and close without showing.
    int LinkMode = 0;
    // Operation template: the calling form's data, refreshed after the run.
    QPointer<DataSet> OriginHeadData;
    QPointer<DataSet> OriginDetailData;
    QPointer<DataSet> OriginThirdData;
    QPointer<QObject> OriginHeadQuery;
    QPointer<QObject> OriginDetailQuery;
    QPointer<QObject> OriginThirdQuery;
    int RefreshOrigin = 0;
    int OriginFormType = 0;

    // Builds the window for the fields above; shows it unless the template's own rules
    // say otherwise. It may close the window, which is then never shown and is freed.
    virtual void Init() = 0;

    // The visibility of the return button ("返回"), hidden unless a lookup or link opener
    // shows it. Kept here so that an opener can set it before the button exists.
    void setReturnVisible(bool visible);
    bool returnVisible() const { return m_returnVisible; }

    // True once the window has closed (it is then on its way to being freed).
    bool isClosed() const { return m_closed; }

    TaskButton* taskButton() const;

public slots:
    // The TaskButton's click: brings this window forward and gives it the focus.
    void labelClick();

protected:
    // Puts this window's button on the strip; the button goes with the window.
    TaskButton* addTaskButton(const QString& caption, const QString& hint = QString());
    // Names the template's return button, which then follows setReturnVisible().
    void setReturnButton(QAbstractButton* button);

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncTaskButton();

    QPointer<TaskButton> m_taskButton;
    QPointer<QAbstractButton> m_returnButton;
    bool m_returnVisible = false;
    bool m_closed = false;
};

} // namespace zx
