#pragma once

// One configured cell of the banner grid, as the layout reader returns it.
// quality: -1 = the banner default, else a quality code 0..3; timestamp,
// aspect, motion, overlay: -1 = the banner-wide switch, else 0 or 1 (as stored,
// unbounded: each user applies its own bounds).
struct BandeauCell
{
    int row = 0;
    int col = 0;
    int row_span = 1;
    int col_span = 1;
    int camera_id = 0;
    int camera_index = 0;
    int quality = -1;
    int timestamp = -1;
    int aspect = -1;
    int motion = -1;
    int overlay = -1;
};
