/* Compiled as C: the public header must serve C callers as it does C++ ones. */
#include <stdio.h>

#include "Veltrax_LiDAR.h"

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
