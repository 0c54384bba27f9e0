/* Compiled as C: the public header must serve C callers as it does C++ ones. */
#include <stdio.h>

#include "Veltrax_LiDAR.h"

/* The comparable version orders releases as their numbers do, and is usable
 * in the preprocessor; the build's version comes from the same macros. */
#if VELTRAX_LIDAR_VERSION != VELTRAX_LIDAR_VERSION_MAJOR * 10000 + VELTRAX_LIDAR_VERSION_MINOR * 100 + \
                                 VELTRAX_LIDAR_VERSION_PATCH || VELTRAX_LIDAR_VERSION_MINOR > 99 ||           \
    VELTRAX_LIDAR_VERSION_PATCH > 99
#error "VELTRAX_LIDAR_VERSION does not encode the version"
#endif
_Static_assert(VELTRAX_LIDAR_VERSION_MAJOR == VELTRAX_EXPECTED_MAJOR && VELTRAX_LIDAR_VERSION_MINOR == VELTRAX_EXPECTED_MINOR &&
                   VELTRAX_LIDAR_VERSION_PATCH == VELTRAX_EXPECTED_PATCH,
               "the header's version is not the project's");

int main(void) {
    LAS12Header header;
    LAS12fm3 point;
    int16_t (*classify)(const char *) = check_las;
    void (*update)(const char *) = update_header;
    void (*initialize)(LAS12Header *) = initialize_header12;
    void (*sort)(double *, int32_t, int32_t, int32_t *, int32_t) = d_parallel_qs;
    int16_t (*flag)(const char *) = check_YN;
    (void)header;
    (void)point;
    if (sizeof(LAS10Header) != 227 || sizeof(LAS12fm3) != 34 || !classify || !update || !initialize || !sort ||
        !flag) {
        puts("unexpected layout");
        return 1;
    }
    return 0;
}
