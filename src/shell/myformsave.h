#pragma once
// The save dialog "保存查询格式": stores the caller's condition rows under a name
// typed by the user, in the user's saved query sets of the form.
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zx {
class DataSet;
}

class Tsavequey : public QDialog {
    Q_OBJECT
public:
    // Created with no owner and shown modally; it frees itself when closed.
    explicit Tsavequey(QWidget* parent = nullptr);

    // Written by the opener before showing.
    QPointer<zx::DataSet> Conditions;
    QPointer<zx::DataSet> SavedQueries;
    int FormId = 0;
    int FormType = 0;
    // The owner of the saved sets: the signed-in user's name.
    QString UserName;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr; // "确定"
    QPushButton* Button2 = nullptr; // "取消"

public slots:
    void Button1Click();
    void Button2Click();
};
