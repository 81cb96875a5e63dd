/*
 * Declares a composite text field that is itself the widget Qt addresses, which is why it
 * overrides the key, focus, input method, paint and resize handlers around its inner QLineEdit.
 */
#pragma once

#include <QWidget>

class ClearButton;
class QLineEdit;
class QStyleOptionFrame;

// A line-edit frame around a side widget, a frameless inner line edit and a
// clear button.
class ExLineEdit : public QWidget
{
    Q_OBJECT
public:
    explicit ExLineEdit(QWidget *parent = nullptr);

    QLineEdit *innerLineEdit() const { return m_lineEdit; }
    // Stores the pointer and nothing more: the widget is not reparented or laid out here, and one
    // set earlier is neither hidden nor deleted.
    void setSideWidget(QWidget *widget) { m_sideWidget = widget; }
    QWidget *sideWidget() const { return m_sideWidget; }
    ClearButton *clearButton() const { return m_clearButton; }

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery property) const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void fillFrameOption(QStyleOptionFrame *option) const;

private:
    void layoutParts();

    QWidget *m_sideWidget = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    ClearButton *m_clearButton = nullptr;
};
