#pragma once
// A date typed as text ("yyyy-mm-dd", as the header editors take it) for windows that
// filter by a date of their own: the text stays as typed, and a date that does not exist
// (2026-02-30) is refused with the header editors' message instead of becoming another
// one. F4 or the arrow opens a calendar.
#include <QDate>
#include <QLineEdit>
#include <QPointer>

namespace zx {

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // The date typed; invalid while the text is no real date.
    QDate date() const;
    void setDate(QDate d);
    // Names the box in its refusal ("'2026-02-30' 不是有效的日期 (凭证日期 从)").
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    // True when the text is a real date (written back as yyyy-mm-dd); otherwise the
    // refusal is shown, the text stays and the box takes the focus back.
    bool checkDate();

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showCalendar();
    QString m_caption;
    QAction* m_button = nullptr;
    bool m_checking = false;
};

} // namespace zx
