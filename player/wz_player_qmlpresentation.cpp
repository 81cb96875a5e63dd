#include "wz_player_qmlpresentation.h"

WZ_Player_qmlpresentation::WZ_Player_qmlpresentation(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
