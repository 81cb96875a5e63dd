#pragma once

#include <QDialog>
#include <QStringList>

#include "favoriseditdata.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits one favourite's name, address, port, list and automatic connection.
// Writes nothing: the caller reads back what changed after Accepted.
class FavorisEditDialog : public QDialog
{
    Q_OBJECT
public:
    FavorisEditDialog(const FavorisEditData &data, QWidget *parent = nullptr);

    QString name() const;
    bool nameChanged() const;
    QString address() const;
    QString port() const;
    bool endpointChanged() const;
    QString selectedGroup() const;
    bool groupChanged() const;
    bool isAutoConnect() const;
    bool autoConnectChanged() const;

    // For the tests and the caller's focus handling.
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *portEdit() const { return m_port; }
    QComboBox *groupBox() const { return m_group; }
    QCheckBox *autoConnectBox() const { return m_auto; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    static QString subtitle_text(const FavorisEditData &data);

public slots:
    void updateState();

private:
    void build(const FavorisEditData &data);
    void apply_style();

    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_port = nullptr;
    QCheckBox *m_auto = nullptr;
    QComboBox *m_group = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_save = nullptr;
    QString m_initial_name;
    QString m_initial_address;
    QString m_initial_port;
    bool m_initial_auto = false;
    QString m_initial_group;
    QStringList m_taken_names;
    bool m_edited = false;
};
