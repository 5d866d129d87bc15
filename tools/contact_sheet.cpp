// mp_contactsheet OUT.png COLUMNS WIDTH LABEL=FILE.png ...
//
// Lays screenshots out as a grid of thumbnails WIDTH pixels wide, each with its
// label underneath, and writes the sheet as one PNG.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Loads the PNG named by each argument, paints the ones that could be read into a grid in argument
// order, and writes the grid as one image. The first image that loads sets the thumbnail height
// for the whole sheet, so images of another shape are stretched into the same cell. An unreadable
// image is reported and left out without failing the run. The exit status is 2 for bad arguments
// and 1 when no image loads or the sheet cannot be written.
int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s OUT.png COLUMNS WIDTH LABEL=FILE.png ...\n", argv[0]);
        return 2;
    }
    const char* out = argv[1];
    int columns = atoi(argv[2]), thumbW = atoi(argv[3]);
    // atoi gives 0 for text that is not a number, so such arguments are refused here too.
    if (columns < 1 || thumbW < 16) {
        fprintf(stderr, "%s: COLUMNS and WIDTH must be positive\n", argv[0]);
        return 2;
    }
    struct Shot {
        std::string label;
        cairo_surface_t* image;
    };
    std::vector<Shot> shots;
    for (int i = 4; i < argc; ++i) {
        std::string arg = argv[i];
        // The split is at the first '=', so "a=b=c.png" is label "a" and file "b=c.png"; without
        // '=' the argument serves as both.
        size_t eq = arg.find('=');
        std::string label = eq == std::string::npos ? arg : arg.substr(0, eq);
        std::string file = eq == std::string::npos ? arg : arg.substr(eq + 1);
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
            // Cairo reports a failed load through an error surface, not a null pointer, so it is
            // released like a good one.
            cairo_surface_destroy(image);
            continue;
        }
        shots.push_back({label, image});
    }
    if (shots.empty()) return 1;
    int imgW = cairo_image_surface_get_width(shots[0].image);
    int imgH = cairo_image_surface_get_height(shots[0].image);
    int thumbH = thumbW * imgH / imgW, labelH = 26, pad = 10;
    // Rounds up: 7 shots in 3 columns give (7 + 2) / 3 = 3 rows.
    int rows = int((shots.size() + size_t(columns) - 1) / size_t(columns));
    int sheetW = pad + columns * (thumbW + pad), sheetH = pad + rows * (thumbH + labelH + pad);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetW, sheetH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.2);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Quicksand Bold 11");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, thumbW * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    for (size_t i = 0; i < shots.size(); ++i) {
        // With 3 columns of 200 pixels, shot 4 lands in column 1 of row 1, so x = 10 + 210 = 220.
        int x = pad + int(i % size_t(columns)) * (thumbW + pad);
        int y = pad + int(i / size_t(columns)) * (thumbH + labelH + pad);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        double sx = double(thumbW) / cairo_image_surface_get_width(shots[i].image);
        double sy = double(thumbH) / cairo_image_surface_get_height(shots[i].image);
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, shots[i].image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        // Drops the image's scale and offset, so the label below is placed in sheet pixels.
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        pango_layout_set_text(layout, shots[i].label.c_str(), -1);
        cairo_move_to(cr, x, y + thumbH + 4);
        pango_cairo_show_layout(cr, layout);
        cairo_surface_destroy(shots[i].image);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(sheet, out);
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], out);
        return 1;
    }
    printf("%s: %zu thumbnails\n", out, shots.size());
    return 0;
}
