#include "presentation_interface.h"

Presentation_Interface::Presentation_Interface(QWidget *parent) : QWidget(parent) {}
