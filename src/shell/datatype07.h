#pragma once
// The text-entry window "录入数据": shows a field's text in a large box and, when the
// caller may edit, writes the edited text back into the caller's record.
#include <QDialog>
#include <QPointer>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace zx {
class DataSet;
}
namespace Ui {
class Tdata07;
}

class Tdata07 : public QDialog {
    Q_OBJECT
public:
    // Made with no owner; frees itself when closed.
    explicit Tdata07(QWidget* parent = nullptr);
    ~Tdata07() override;

    // Written by the opener before the window is shown.
    QString FieldId;                   // the field being edited
    QString FieldText;                 // its current value as text
    QPointer<zx::DataSet> TargetData;  // the caller's dataset holding the record
    quint8 CanEdit = 0;                // 1 when the caller may change the field

    QPlainTextEdit* DBEditEh1;
    QPushButton* Button1; // "确认"
    QPushButton* Button2; // "取消"

public slots:
    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::Tdata07* ui;
};
