#pragma once

#include <QAbstractButton>

// The round button at the right end of an address bar that empties it.
class ClearButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ClearButton(QWidget *parent = nullptr);

public slots:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
};
