#pragma once
// What the document commands (DocumentActions) use of the window showing the document:
// its data sets and definitions, the form's texts and sum pairs, the header's text, the
// log, and the displays a command brings up to date. The frame implements it, so that
// the commands know no window class.
#include "templates/frame/DocumentModel.h"
#include "templates/frame/TemplateKind.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace zx {
class Connection;
class DataSet;
} // namespace zx

namespace doc {

class DocumentHost {
public:
    // The sum pairs of the form: line field i into header field i, sub-line field i into
    // line field i (the shorter list counts), and the sub-lines' table.
    struct SumPairs {
        QStringList lineFields, headerFields;
        QStringList subLineFields, lineFieldsOfSubLines;
        QString subLineTable;
    };

    virtual TemplateKind kind() const = 0;
    virtual zx::Connection& connection() const = 0;
    // The parent of the messages a command shows.
    virtual QWidget* messageParent() = 0;

    // The data sets: the header rows, the lines, the sub-lines (null where the kind has
    // none), and the field definitions of the header and lines and of the sub-lines.
    virtual zx::DataSet* header() const = 0;
    virtual zx::DataSet* lines() const = 0;
    virtual zx::DataSet* subLines() const = 0;
    virtual zx::DataSet* definitions() const = 0;
    virtual zx::DataSet* subLineDefinitions() const = 0;

    // The form: its id, a column of its gform row, its sum pairs.
    virtual int formId() const = 0;
    virtual QString formText(const QString& column) const = 0;
    virtual SumPairs sumPairs() const = 0;

    // The code of the document the window stands for ("新单" before its first save).
    virtual QString docCode() const = 0;
    virtual void setDocCode(const QString& code) = 0;
    // The current header row's text of a column ("" without a row or column).
    virtual QString headText(const QString& column) const = 0;
    // The log row of the current document.
    virtual void writeLog(LogEvent event) = 0;

    // The window's change handlers (formulas, sums, displays) off and on again.
    virtual bool handlersOn() const = 0;
    virtual void setHandlersOn(bool on) = 0;
    // Every sum pair carried once more, before a save writes.
    virtual void carrySums() = 0;

    // The displays: the current line's sub-lines, the lines of the current header row
    // read again, the header row as stored, the whole document shown (header row, lines,
    // status, caption), the status, the creator line, the caption, the line counter.
    virtual void followDetailRow() = 0;
    virtual void reloadDetails() = 0;
    virtual void rereadHeaderRow() = 0;
    virtual void showCurrentDocument() = 0;
    virtual void showStatus(const DocStatus& status) = 0;
    virtual void showCreatorLine() = 0;
    virtual void updateTaskCaption() = 0;
    virtual void showRowPosition() = 0;

    // The handlers off for the time a command writes values that must not recompute, and
    // back to what they were when it ends, however it ends.
    class HandlersOff {
    public:
        explicit HandlersOff(DocumentHost& host) : m_host(host), m_was(host.handlersOn())
        {
            host.setHandlersOn(false);
        }
        ~HandlersOff() { m_host.setHandlersOn(m_was); }
        HandlersOff(const HandlersOff&) = delete;
        HandlersOff& operator=(const HandlersOff&) = delete;

    private:
        DocumentHost& m_host;
        bool m_was;
    };

protected:
    ~DocumentHost() = default;
};

} // namespace doc
