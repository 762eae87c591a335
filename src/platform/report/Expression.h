#pragma once
// Expressions of expression items: literals ('text', 12.5), pipeline fields
// (DTtable.qty), the page variables (Page, PageCount), calls of registered
// functions (UPPER(hdtable.amount)), unary minus, + - * / and parentheses.
// '+' adds two numbers and joins a text with anything as text. A blank (no value, or an
// empty text) in a calculation makes the result blank, whatever the operator, and so does
// a text that is no number under - * / and unary minus; a text that reads as a number
// ("12") counts as that number there.
#include <QString>
#include <QVariant>

#include <memory>

namespace zx::report {

class PipelineSet;

// What an expression reads while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    // The value of `field` in the current row of pipeline `pipeline`; an invalid
    // QVariant when the pipeline is not bound or has no rows.
    virtual QVariant fieldValue(const QString& pipeline, const QString& field) const = 0;
    // A bare name such as Page or PageCount; throws ReportError for an unknown name.
    virtual QVariant variable(const QString& name) const = 0;
};

class Expression {
public:
    struct Node;

    // Parses `text`; throws ReportError naming the position of the fault.
    static Expression parse(const QString& text);

    // Evaluates against `context`; throws ReportError for an unknown function or name.
    QVariant evaluate(const EvalContext& context) const;

    // Throws ReportError "未知的函数: X" for the first call of a function the registry
    // lacks, so that an expression that cannot run is refused where it is written.
    void checkFunctions() const;

    // Throws ReportError "未知的数据管道: X" for the first pipeline `pipelines` lacks, or
    // "未知的字段: P.X" for the first field its pipeline lacks: such a name prints blank
    // on every row, so it is refused where the expression is written.
    void checkFields(const PipelineSet& pipelines) const;

    // True when the text names the variable (any case), e.g. PageCount.
    bool usesVariable(const QString& name) const;

    const QString& text() const { return m_text; }

private:
    QString m_text;
    std::shared_ptr<const Node> m_root;
};

// True for values that take part in arithmetic (integers, floating point, bool).
bool isNumeric(const QVariant& v);
// The text of a value where no display format applies (a number joined to text):
// the platform's plain form, dates as yyyy-mm-dd, null as "".
QString plainText(const QVariant& v);

} // namespace zx::report
