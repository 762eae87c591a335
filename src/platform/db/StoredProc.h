#pragma once
// A stored-procedure component: a procedure name, named parameters with direction,
// type and size, execProc(), then the output parameters read by name. Runs the same
// registry and bodies as the "exec name args" text of Connection::exec.
#include <QString>
#include <QVariant>
#include <QVector>

namespace zx {

class Connection;

class StoredProc {
public:
    enum Direction { Input, Output, InputOutput, ReturnValue };

    struct Parameter {
        QString name; // with the leading '@'
        Direction direction = Input;
        QString dataType; // 'int', 'varchar' ...
        int size = 0;
        int precision = 0;
        int scale = 0;
        QVariant value;

        void setValue(const QVariant& v) { value = v; }
        bool isNull() const { return !value.isValid() || value.isNull(); }
        QString toString() const; // NULL reads as ""
        qlonglong toInt() const;  // NULL reads as 0
    };

    explicit StoredProc(Connection& conn, const QString& procedureName = QString());

    // A ";1" group suffix is dropped. A new name clears the parameters.
    void setProcedureName(const QString& name);
    const QString& procedureName() const { return m_name; }

    // The parameters as the procedure declares them ("@RETURN_VALUE" first), values cleared.
    void refreshParameters();
    void clearParameters() { m_params.clear(); }
    Parameter& addParameter(const QString& name, Direction direction, const QString& dataType, int size = 0,
                            const QVariant& value = QVariant());
    int parameterCount() const { return int(m_params.size()); }

    // By name (case-insensitive, '@' optional) or position; an unknown one throws DbError.
    Parameter& param(const QString& name);
    Parameter& param(int index);

    // Runs the procedure with the input parameters; fills the output ones and the
    // return value. With no parameters declared, they are read from the procedure first.
    void execProc();
    QVariant returnValue() const;

private:
    int indexOf(const QString& name) const;

    Connection& m_conn;
    QString m_name;
    QVector<Parameter> m_params;
};

} // namespace zx
