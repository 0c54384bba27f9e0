#!/usr/bin/env bash
# The shared library's dynamic symbol table defines the toolkit's twenty
# functions and nothing else: no internal helper, no C++ name.
set -euo pipefail

library=$1
expected=$(printf '%s T\n' check_DEM check_YN check_file_extension check_las check_numeric_argument credits \
    d_parallel_qs d_parallel_quicksort d_qs d_quicksort error_msg file_access \
    initialize_header10 initialize_header11 initialize_header12 \
    l_parallel_qs l_parallel_quicksort l_qs l_quicksort update_header | sort)
actual=$(nm -D --defined-only --format=posix "$library" | awk '{ print $1, $2 }' | sort)
diff -u <(echo "$expected") <(echo "$actual") || { echo "(- missing, + unexpected)"; exit 1; }
