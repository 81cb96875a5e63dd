#pragma once

#include <QTableView>

// A table whose rows the user deletes with Delete or Backspace.
class EditTableView : public QTableView
{
    Q_OBJECT
public:
    explicit EditTableView(QWidget *parent = nullptr);

public slots:
    void removeOne();
    void removeAll();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
