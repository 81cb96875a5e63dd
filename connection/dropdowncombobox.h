#pragma once

#include <QComboBox>

// A combo box whose list opens just below it whenever it fits on the screen.
class DropDownComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void showPopup() override;
};
