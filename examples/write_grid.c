/*
 * write_grid: writes a small LAS 1.2 file of ground points on a 10 m grid, as
 * a tool of the Veltrax LiDAR Utilities does with the toolkit: a header from
 * initialize_header12, the point records, then check_las to validate the file
 * and update_header to compute its point counts and bounding box. Lists the
 * lowest and highest points, found with the index-carrying quicksort.
 *
 * The records are filled field by field, which gives the file's byte order on
 * a little-endian host, the kind this example assumes.
 *
 * usage: write_grid <output.las>
 */
#include <stdio.h>
#include <string.h>

#include "Veltrax_LiDAR.h"

enum { COLUMNS = 4, ROWS = 3, POINTS = COLUMNS * ROWS };

/* Ground heights in centimetres (the scale below is 0.01), row by row. */
static const int32_t heights[POINTS] = {
    12034, 12011, 11987, 11950,
    12102, 12075, 12040, 11998,
    12180, 12143, 12101, 12066,
};

static int write_points(const char *path) {
    LAS12Header header;
    LAS12fm0 points[POINTS];
    FILE *fp;
    int k;

    /* The initialiser leaves the tails of the text fields as it finds them. */
    memset(&header, 0, sizeof header);
    initialize_header12(&header);
    header.PointDataFormatID = 0;
    header.PointDataRecordLength = sizeof(LAS12fm0);
    header.XScaleFactor = header.YScaleFactor = header.ZScaleFactor = 0.01;
    header.XOffset = 500000.0;
    header.YOffset = 4100000.0;
    /* The counts and the bounding box are left to update_header. */

    memset(points, 0, sizeof points);
    for (k = 0; k < POINTS; ++k) {
        points[k].X = (k % COLUMNS) * 1000;
        points[k].Y = (k / COLUMNS) * 1000;
        points[k].Z = heights[k];
        points[k].Intensity = 300;
        points[k].bitfield = 1 | 1 << 3; /* return 1 of 1 */
        points[k].Classification = 2;    /* ground */
    }

    fp = fopen(path, "wb");
    if (!fp) return -1;
    if (fwrite(&header, sizeof header, 1, fp) != 1 || fwrite(points, sizeof points, 1, fp) != 1) {
        fclose(fp);
        return -1;
    }
    return fclose(fp) == 0 ? 0 : -1;
}

int main(int argc, char **argv) {
    LAS12Header header;
    int32_t z[POINTS], index[POINTS];
    FILE *fp;
    int k;

    if (argc != 2) {
        fprintf(stderr, "usage: write_grid <output.las>\n");
        return 2;
    }
    if (write_points(argv[1]) != 0) {
        fprintf(stderr, "write_grid: cannot write %s\n", argv[1]);
        return 1;
    }
    if (check_las(argv[1]) != 5) { /* LAS 1.2, point format 0 */
        fprintf(stderr, "write_grid: %s is not a valid LAS 1.2 format 0 file\n", argv[1]);
        return 1;
    }
    update_header(argv[1]); /* ends the process with status 255 if it fails */
    printf("\n");

    fp = fopen(argv[1], "rb");
    if (!fp || fread(&header, sizeof header, 1, fp) != 1) {
        fprintf(stderr, "write_grid: cannot read %s back\n", argv[1]);
        return 1;
    }
    fclose(fp);
    printf("%s: %u points, X %.2f to %.2f, Y %.2f to %.2f, Z %.2f to %.2f\n", argv[1],
           (unsigned)header.NumberOfPointReturns, header.MinX, header.MaxX, header.MinY, header.MaxY,
           header.MinZ, header.MaxZ);

    for (k = 0; k < POINTS; ++k) {
        z[k] = heights[k];
        index[k] = k;
    }
    l_quicksort(z, POINTS, index);
    printf("lowest: point %d at %.2f m, highest: point %d at %.2f m\n", (int)index[0], z[0] * 0.01,
           (int)index[POINTS - 1], z[POINTS - 1] * 0.01);
    return header.NumberOfPointReturns == POINTS ? 0 : 1;
}
