// The index-carrying quicksort written out plainly from its documented steps
// 1 to 5: the reference whose values and index array the toolkit's sorts
// must match exactly, for the tests and the sorts' fuzz target.
#ifndef TOOLS_REFERENCE_SORT_H
#define TOOLS_REFERENCE_SORT_H

#include <cstdint>
#include <utility>

namespace lasfix {

template <typename T>
void reference_qs(T *p, int64_t left, int64_t right, int32_t *p_ind) {
    while (left < right) {
        const T v = p[(left + right) / 2];
        int64_t i = left, j = right;
        while (i <= j) {
            while (p[i] < v && i < right) ++i;
            while (v < p[j] && j > left) --j;
            if (i <= j) {
                std::swap(p[i], p[j]);
                std::swap(p_ind[i], p_ind[j]);
                ++i;
                --j;
            }
        }
        if (left < j) reference_qs(p, left, j, p_ind);
        left = i;
    }
}

} // namespace lasfix

#endif
