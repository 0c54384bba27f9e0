// A stand-in for Tamsift in the batch driver's tests, so that a run can be
// caught while it is running: `batch_stand_in INPUT OUTPUT ...` copies INPUT
// to OUTPUT and exits 0, except for an input whose name holds "block": it
// writes a line into the FIFO that BATCH_STAND_IN_FIFO names, and then waits
// for a signal, which ends it by the signal's default action; "abort"
// aborts; "exit3" prints a line and exits with status 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    if (std::strstr(argv[1], "block")) {
        std::FILE *fifo = std::fopen(std::getenv("BATCH_STAND_IN_FIFO"), "w");
        if (!fifo) return 3;
        std::fputs("running\n", fifo);
        std::fclose(fifo);
        for (;;) pause();
    }
    if (std::strstr(argv[1], "abort")) std::abort();
    if (std::strstr(argv[1], "exit3")) {
        std::puts("\nsomething odd\n");
        return 3;
    }
    std::filesystem::copy_file(argv[1], argv[2]);
    std::puts("copied");
    return 0;
}
