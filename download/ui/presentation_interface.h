#pragma once

#include <QString>
#include <QWidget>

// The base of the rows of the download window.
class Presentation_Interface : public QWidget
{
    Q_OBJECT
public:
    explicit Presentation_Interface(QWidget *parent = nullptr);

    void setType(const QString &type) { m_type = type; }
    QString getType() const { return m_type; }
    virtual QString getFileName() const = 0;
    // A row whose stop button is enabled is a download in progress.
    virtual bool is_active() const = 0;

private:
    QString m_type;
};
