#!/usr/bin/env bash
# The shared library exports the toolkit's twenty functions and nothing else:
# no internal helper, no C++ name. A shared object's dynamic symbol table is
# read with nm; a DLL's export table with the objdump named by OBJDUMP.
set -euo pipefail

library=$1
names=$(printf '%s\n' check_DEM check_YN check_file_extension check_las check_numeric_argument credits \
    d_parallel_qs d_parallel_quicksort d_qs d_quicksort error_msg file_access \
    initialize_header10 initialize_header11 initialize_header12 \
    l_parallel_qs l_parallel_quicksort l_qs l_quicksort update_header | sort)
case $library in
*.dll)
    expected=$names
    actual=$("$OBJDUMP" -p "$library" |
        awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && NF == 0 { table = 0 } table { print $NF }' |
        sort) ;;
*)
    expected=$(sed 's/$/ T/' <<< "$names")
    actual=$(nm -D --defined-only --format=posix "$library" | awk '{ print $1, $2 }' | sort) ;;
esac
diff -u <(echo "$expected") <(echo "$actual") || { echo "(- missing, + unexpected)"; exit 1; }
