/*
 * Turns the flat per-scope values of Settings into a BandeauLayout, with one cell per index below
 * the stored camera count, in index order. A usable stored grid size leads to reading each cell's
 * place, spans and display options; otherwise these are ignored and the cameras are lined up by
 * index.
 */
#include "loadbandeaulayout.h"

#include "settings.h"

#include <algorithm>

BandeauLayout loadBandeauLayout(Settings &settings, const QString &scope)
{
    BandeauLayout layout;
    layout.quality = settings.get_bandeau_qualite(scope);
    const int count = settings.get_bandeau_ActiveCams(scope);
    const int rows = settings.get_bandeau_grid_rows(scope);
    const int cols = settings.get_bandeau_grid_cols(scope);

    // Past this test cols is at least 1, which the division and modulo further down depend on.
    if (rows < 1 || cols < 1) {
        const bool column = settings.get_bandeau_orientation(scope) != 0;
        // No cameras still gives a 1 by 1 grid; three cameras with orientation 1 give 3 rows by 1
        // column.
        const int length = std::max(count, 1);
        layout.rows = column ? length : 1;
        layout.cols = column ? 1 : length;
        for (int i = 0; i < count; ++i) {
            BandeauCell cell;
            cell.camera_id = settings.get_bandeau_camera(scope, i);
            cell.camera_index = settings.get_bandeau_camera_index(scope, i);
            cell.row = column ? i : 0;
            cell.col = column ? 0 : i;
            layout.cells.append(cell);
        }
        return layout;
    }

    layout.rows = rows;
    layout.cols = cols;
    for (int i = 0; i < count; ++i) {
        BandeauCell cell;
        cell.camera_id = settings.get_bandeau_camera(scope, i);
        cell.camera_index = settings.get_bandeau_camera_index(scope, i);
        cell.row = settings.get_bandeau_cell_row(scope, i);
        cell.col = settings.get_bandeau_cell_col(scope, i);
        cell.row_span = std::max(1, settings.get_bandeau_cell_row_span(scope, i));
        cell.col_span = std::max(1, settings.get_bandeau_cell_col_span(scope, i));
        cell.quality = settings.get_bandeau_camera_quality(scope, i);
        cell.timestamp = settings.get_bandeau_cell_timestamp(scope, i);
        cell.aspect = settings.get_bandeau_cell_aspect(scope, i);
        cell.motion = settings.get_bandeau_cell_motion(scope, i);
        cell.overlay = settings.get_bandeau_cell_overlay(scope, i);
        // One negative coordinate discards the whole stored placement, spans included, and the
        // cell falls back to reading order: index 5 with 3 columns lands on row 1, column 2.
        if (cell.row < 0 || cell.col < 0) {
            cell.row = i / cols;
            cell.col = i % cols;
            cell.row_span = 1;
            cell.col_span = 1;
        }
        layout.cells.append(cell);
    }
    return layout;
}
